// The page's loading: what the browser lacks, the program's module fetched
// with its progress shown and compiled as it arrives, and the service worker
// that keeps the page for offline use (service-worker.js).
//
// It runs from the page's head, before the style sheet and the page's other
// scripts: the module and its glue script start downloading at once, and the
// module compiles while they and the page's own files arrive, rather than
// once page.js runs.
"use strict";

const PageLoading = (() => {
  // The program the address asks for (?program=automaton), the viewer otherwise.
  const PROGRAMS = ["viewer", "automaton"];
  const requested = new URLSearchParams(location.search).get("program");
  const program = PROGRAMS.includes(requested) ? requested : PROGRAMS[0];

  // The smallest module that uses a SIMD instruction (a function that
  // gives v128.const 0): the modules are built with them (CMakeLists.txt).
  const SIMD_MODULE = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, // "\0asm", version 1
    1, 5, 1, 96, 0, 1, 123, // types: () -> v128
    3, 2, 1, 0, // one function of that type
    10, 22, 1, 20, 0, 253, 12, ...new Array(16).fill(0), 11, // its body: v128.const 0, end
  ]);

  // What the page needs of the browser that a browser may lack or have
  // turned off; null when it has it all.
  function missing() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
      return "WebAssembly, which this browser does not have or has turned off (some browsers turn it off in a locked-down or JIT-less mode)";
    }
    if (typeof Promise !== "function" || typeof fetch !== "function") return "fetch and promises (a current browser has them)";
    if (!WebAssembly.validate(SIMD_MODULE)) return "WebAssembly's SIMD instructions (in every browser since 2023)";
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
      document.head.append(script);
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
    // A compressed copy's length is not that of the bytes it gives: then
    // the bytes so far are all there is to show.
    const encoded = (response.headers.get("Content-Encoding") || "identity") !== "identity";
    const total = encoded ? 0 : Number(response.headers.get("Content-Length")) || 0;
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

  // The progress as last told, and who is told it from now on.
  let progress = null;
  let showProgress = () => {};
  function tell(text) {
    progress = text;
    showProgress(text);
  }

  async function fetchProgram() {
    const [, wasm] = await Promise.all([loadScript(`${program}.js`), compileModule(`${program}.wasm`, tell)]);
    return { createProgram: window.createProgram, wasm };
  }

  // The loading begun as the head ran, until load() takes it.
  let begun = null;
  if (missing() === null) {
    begun = fetchProgram();
    begun.catch(() => {}); // load() reports it
  }

  // The program's factory and its compiled module, once both are here:
  // every run instantiates the same module afresh (see instantiate).
  // onProgress(text) says how far the download is. The first call takes
  // the loading begun in the head; each further one (a retry) loads afresh.
  function load(onProgress) {
    showProgress = onProgress;
    if (progress !== null) onProgress(progress);
    const loading = begun || fetchProgram();
    begun = null;
    return loading;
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

  return { program, missing, load, instantiate, keepForOffline };
})();
