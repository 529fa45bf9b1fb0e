// The page's loading: what the browser lacks, the program's module fetched
// with its progress shown and compiled as it arrives, and the service worker
// that keeps the page for offline use (service-worker.js).
"use strict";

const PageLoading = (() => {
  // What the page needs of the browser that a browser may lack or have
  // turned off; null when it has it all.
  function missing() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
      return "WebAssembly, which this browser does not have or has turned off (some browsers turn it off in a locked-down or JIT-less mode)";
    }
    if (typeof Promise !== "function" || typeof fetch !== "function") return "fetch and promises (a current browser has them)";
    return null;
  }

  function kilobytes(bytes) {
    return `${Math.round(bytes / 1024)} KB`;
  }

  // "120 KB of 388 KB (31%)", or "120 KB" when the size is not known.
  function progressText(loaded, total) {
    if (!total) return kilobytes(loaded);
    return `${kilobytes(loaded)} of ${kilobytes(total)} (${Math.floor((100 * loaded) / total)}%)`;
  }

  // The module's glue script (PROGRAM.js), which defines createProgram.
  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = url;
      script.onload = resolve;
      script.onerror = () => {
        script.remove();
        reject(new Error(`${url} could not be downloaded`));
      };
      document.body.append(script);
    });
  }

  // The module itself, compiled while it downloads; onProgress(text) says how far it is.
  async function compileModule(url, onProgress) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new Error(`${url} could not be downloaded (${error.message})`);
    }
    if (!response.ok) throw new Error(`${url} could not be downloaded (${response.status} ${response.statusText})`);
    const total = Number(response.headers.get("Content-Length")) || 0;
    let loaded = 0;
    onProgress(progressText(loaded, total));
    const reader = response.body.getReader();
    const counted = new ReadableStream({
      async pull(controller) {
        let part;
        try {
          part = await reader.read();
        } catch (error) {
          controller.error(new Error(`${url} could not be downloaded in full (${error.message})`));
          return;
        }
        if (part.done) {
          controller.close();
          return;
        }
        loaded += part.value.byteLength;
        onProgress(progressText(loaded, total));
        controller.enqueue(part.value);
      },
    });
    const streamed = new Response(counted, { headers: { "Content-Type": "application/wasm" } });
    if (typeof WebAssembly.compileStreaming === "function") return WebAssembly.compileStreaming(streamed);
    return WebAssembly.compile(await streamed.arrayBuffer());
  }

  // The program's factory and its compiled module, once both are here: every
  // run instantiates the same module afresh (see instantiate).
  async function load(program, onProgress) {
    const [, wasm] = await Promise.all([loadScript(`${program}.js`), compileModule(`${program}.wasm`, onProgress)]);
    return { createProgram: window.createProgram, wasm };
  }

  // For a run's Module.instantiateWasm: a new instance of the compiled module.
  function instantiate(wasm, imports, receive) {
    WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
    return {};
  }

  // After a visit the service worker keeps the page, its modules and the
  // samples, so the next one loads without the network.
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
  }

  return { missing, load, instantiate, keepForOffline };
})();
