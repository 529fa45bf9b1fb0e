// The page's side of the browser front end (pc/browser/browser_front_end.cpp):
// it loads the chosen program's module (loading.js), hands it the canvas, the
// keys (keys.js) and the page's buttons, shows the screen's text
// (screen_text.js), and keeps the files the user adds for every run and every
// visit (file_store.js).
//
// Each run is a fresh instance of the module (createProgram), as each native
// run is a fresh process. The program calls the `page` object of its run: it
// asks for the canvas's size, puts pixels on it, takes the queued events,
// sleeps until an event or a timer (the page does nothing in between: no busy
// loop; nothing at all while the tab is hidden) and says when it ended.
"use strict";

(() => {
  // The folder the program starts in: samples/ is there, and the added files.
  const RUN_FOLDER = "/files";
  const SAMPLES = ["samples/mandel.pcx", "samples/palette.pcx", "samples/plasma.pcx", "samples/rainbow.pcx"];
  // The program that opens files: the samples are in its module only.
  const OPENS_FILES = "viewer";
  // The machine's settings a run takes from the page's address
  // (?program=automaton&PC_KEYS=...), as a native run takes them from its
  // environment. Those that name host files or the display have no meaning here.
  const SETTINGS = ["PC_KEYS", "PC_CLOCK", "PC_START_MODE", "PC_START_ATTRIBUTE", "PC_HEAP_BYTES"];
  // Names the program's folder already holds.
  const TAKEN_NAMES = new Set(["samples", ".", ".."]);
  // The longest delay a browser's timer takes (2^31 - 1 ms); a longer one fires at once.
  const LONGEST_TIMER_MS = 2147483647;

  const canvas = document.getElementById("screen");
  // Desynchronized: frames go to the screen without waiting for the page's
  // compositing, which halves what a blinking cursor costs.
  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
  const monitor = document.getElementById("monitor");
  const statusLine = document.getElementById("status");
  const output = document.getElementById("output");
  const restartButton = document.getElementById("restart");
  const fileList = document.getElementById("file-list");
  const fileMessage = document.getElementById("file-message");
  const screenText = ScreenText.attach({
    mirror: document.getElementById("screen-text"),
    news: document.getElementById("screen-news"),
  });
  const retryButton = document.getElementById("retry");

  const address = new URLSearchParams(location.search);
  // Chosen from the address by loading.js, which began loading it.
  const program = PageLoading.program;
  const addedFiles = new Map(); // name -> Uint8Array, written into every run
  let loaded = null; // the program's factory and compiled module: { createProgram, wasm }
  let run = null; // the run on the page: { page, module, ready }, ready once its folder is there
  const keys = ScreenKeys.attach({
    input: document.getElementById("screen-input"),
    keyRow: document.getElementById("controls"),
    queue: (event) => {
      if (run) run.page.queue(event);
    },
    state: () => {
      if (!run) return "none";
      return run.page.hasEnded() ? "ended" : "running";
    },
  });
  let atPrompt = false; // the viewer waits for a key on its text screen

  // ---- The canvas ----------------------------------------------------------

  // The canvas has the device's pixels, so the program's scaler draws every
  // one of them and the browser smooths nothing again.
  function fitCanvas(width, height) {
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    if (run) run.page.wake();
  }
  // The canvas's first size comes with the page's first layout: the first
  // run starts after it, so that its first frame is drawn at that size
  // rather than drawn again once it comes.
  let canvasSized;
  const canvasSizedOnce = new Promise((resolve) => {
    canvasSized = resolve;
  });
  new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    if (entry.devicePixelContentBoxSize) {
      const size = entry.devicePixelContentBoxSize[0];
      fitCanvas(size.inlineSize, size.blockSize);
    } else {
      const size = entry.contentBoxSize[0];
      fitCanvas(Math.round(size.inlineSize * devicePixelRatio), Math.round(size.blockSize * devicePixelRatio));
    }
    canvasSized();
  }).observe(canvas);

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      monitor.requestFullscreen().catch((error) => showFileMessage(`Full screen refused: ${error.message}`));
    }
    keys.focusScreen();
  }

  function savePicture(bytes, width, height, name) {
    const picture = document.createElement("canvas");
    picture.width = width;
    picture.height = height;
    picture.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer), width, height), 0, 0);
    picture.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  }

  // ---- One run ---------------------------------------------------------------

  // The object a run's program calls (Module.page).
  function makePage() {
    const events = [];
    let sleeper = null; // the sleep under way: { deadline, resolve, timer, hiddenSince }
    let restartWanted = false;
    let ended = false; // the program has ended; its last screen stays
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      if (sleeper) carryOn();
    };

    // A sleep ends with the milliseconds of it that the tab was hidden.
    function finish() {
      const { resolve, timer, hiddenSince } = sleeper;
      clearTimeout(timer);
      sleeper = null;
      resolve(hiddenSince === null ? 0 : performance.now() - hiddenSince);
    }

    // The sleep's next step: held while the tab is hidden (no timer, no
    // turn), else a timer to its deadline (none for a sleep without one).
    // A timer's delay is whole milliseconds, cut down: rounded up instead,
    // it fires once, at or after the deadline, not just before it and again.
    function carryOn() {
      clearTimeout(sleeper.timer);
      if (document.hidden) {
        if (sleeper.hiddenSince === null) sleeper.hiddenSince = performance.now();
        return;
      }
      if (sleeper.hiddenSince !== null) {
        finish(); // shown again: the program takes up its wait where it was
        return;
      }
      const left = sleeper.deadline - performance.now();
      if (left <= 0) {
        finish();
      } else if (left !== Infinity) {
        sleeper.timer = setTimeout(carryOn, Math.min(Math.ceil(left), LONGEST_TIMER_MS));
      }
    }

    const page = {
      canvasWidth: () => canvas.width,
      canvasHeight: () => canvas.height,
      putPixels(bytes, width, height, x, y, w, h) {
        const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4);
        context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
        keepForOfflineOnce();
      },
      takeEvent: () => events.shift(),
      // A moment for the page (0: the page takes its events, without a
      // timer's clamp), or a sleep until an event or the timer (Infinity:
      // an event alone). Held while the tab is hidden.
      sleep(ms) {
        if ((events.length > 0 || restartWanted) && !document.hidden) return Promise.resolve(0);
        return new Promise((resolve) => {
          sleeper = { deadline: performance.now() + ms, resolve, timer: null, hiddenSince: null };
          if (ms <= 0 && !document.hidden) {
            channel.port2.postMessage(0);
          } else {
            carryOn();
          }
        });
      },
      // While the program sleeps, its main() has returned to the browser:
      // the runtime's "exit" then is no end of the program.
      asleep: () => sleeper !== null,
      wake() {
        if (sleeper && !document.hidden) finish();
      },
      queue(event) {
        events.push(event);
        page.wake();
      },
      toggleFullScreen,
      savePicture,
      screenText: (rows) => screenText.show(rows),
      hasEnded: () => ended,
      beep: () => PageSpeaker.beep(),
      keyWait(onTextScreen) {
        setAtPrompt(program === OPENS_FILES && onTextScreen);
      },
      programEnded(status) {
        ended = true;
        flushOutput();
        showStatus("ended", `${program} ended: exit status ${status}. Its last screen stays until you run it again.`);
        statusLine.dataset.exitStatus = String(status);
        restartButton.hidden = false;
      },
      wantsRestart: () => restartWanted,
      restart() {
        restartWanted = true;
        page.wake();
      },
      visibilityChanged() {
        if (sleeper) carryOn();
      },
    };
    return page;
  }

  function showStatus(state, text) {
    statusLine.dataset.state = state;
    statusLine.textContent = text;
  }

  // The output a line at a time, each line a text node of its own, so that
  // the live region announces lines rather than bytes.
  let outputLine = "";
  function appendOutput(byte) {
    outputLine += String.fromCharCode(byte);
    if (byte === 0x0a) flushOutput();
  }
  function flushOutput() {
    if (outputLine !== "") output.append(outputLine);
    outputLine = "";
  }

  function start() {
    output.textContent = "";
    outputLine = "";
    screenText.clear();
    restartButton.hidden = true;
    delete statusLine.dataset.exitStatus;
    const page = makePage();
    const module = {
      page,
      // Standard input is empty in the page (an empty path reads nothing).
      stdin: () => null,
      stdout: appendOutput,
      stderr: appendOutput,
      preRun: [
        () => {
          for (const name of SETTINGS) if (address.has(name)) module.ENV[name] = address.get(name);
        },
      ],
      instantiateWasm: (imports, receive) => PageLoading.instantiate(loaded.wasm, imports, receive),
      // The program's main() comes next: it runs from here.
      onRuntimeInitialized() {
        if (program === OPENS_FILES) {
          module.FS.chdir(RUN_FOLDER);
          for (const [name, data] of addedFiles) module.FS.writeFile(name, data);
        }
        if (run && run.page === page) {
          run.ready = true;
          showStatus("running", `${program} running: click or tap the screen and type.`);
        }
      },
      // The process's end: after the last screen, or at once for a host's reason.
      quit(status, toThrow) {
        if (run && run.page === page && !page.asleep()) {
          run = null;
          flushOutput();
          if (page.wantsRestart()) {
            setTimeout(start, 0);
          } else {
            showStatus("ended", `${program} ended: exit status ${status}.`);
            statusLine.dataset.exitStatus = String(status);
            restartButton.hidden = false;
          }
        }
        throw toThrow;
      },
    };
    run = { page, module, ready: false };
    setAtPrompt(false);
    showStatus("starting", `${program} starting…`);
    loaded.createProgram(module).catch((error) => showStatus("failed", `${program} could not start: ${error}`));
    keys.focusScreen();
  }

  // A run's end (exit) arrives as an exception thrown through the program's
  // last wait: it is the end, not a fault.
  addEventListener("unhandledrejection", (event) => {
    if (event.reason && event.reason.name === "ExitStatus") event.preventDefault();
  });

  restartButton.addEventListener("click", () => {
    if (run) {
      run.page.restart();
    } else {
      start();
    }
  });

  // ---- Buttons ---------------------------------------------------------------

  document.getElementById("screenshot").addEventListener("click", () => {
    if (run) run.page.queue({ kind: ScreenKeys.EVENT.screenshot });
  });
  document.getElementById("full-screen").addEventListener("click", toggleFullScreen);

  // ---- Files -----------------------------------------------------------------

  function showFileMessage(text) {
    fileMessage.textContent = text;
  }

  function bytes(count) {
    return count === 1 ? "1 byte" : `${count.toLocaleString("en")} bytes`;
  }

  // The names are buttons that type themselves at the viewer's prompt (and
  // Enter), through the keys' own path, while the viewer waits there.
  function setAtPrompt(waiting) {
    atPrompt = waiting;
    for (const button of fileList.querySelectorAll("button.file-name")) button.disabled = !atPrompt;
  }

  function typeAtPrompt(name) {
    if (!run || !atPrompt) return;
    keys.typeText(`${name}\n`);
    keys.focusScreen();
  }

  function listFiles() {
    fileList.replaceChildren();
    for (const name of [...SAMPLES, ...addedFiles.keys()]) {
      const item = document.createElement("li");
      const open = document.createElement("button");
      open.type = "button";
      open.className = "file-name";
      open.textContent = name;
      open.title = `Type ${name} at the prompt`;
      open.disabled = !atPrompt;
      open.addEventListener("click", () => typeAtPrompt(name));
      item.append(open);
      if (addedFiles.has(name)) {
        const remove = document.createElement("button");
        remove.type = "button";
        remove.className = "file-remove";
        remove.textContent = "Remove";
        remove.setAttribute("aria-label", `Remove ${name}`);
        remove.addEventListener("click", () => removeFile(name));
        item.append(" ", remove);
      }
      fileList.append(item);
    }
  }

  async function addFile(file) {
    const name = file.name;
    if (TAKEN_NAMES.has(name) || SAMPLES.includes(name)) {
      showFileMessage(`"${name}" is not added: the program's folder has that name already.`);
      return;
    }
    const refusal = PageFileStore.refusal(name);
    if (refusal) {
      showFileMessage(`"${name}" is not added: ${refusal}.`);
      return;
    }
    const data = new Uint8Array(await file.arrayBuffer());
    addedFiles.set(name, data);
    writeIntoRun(name, data);
    listFiles();
    let kept = "";
    try {
      await PageFileStore.keep(name, data);
    } catch (error) {
      kept = ` It is not kept for your next visits: ${error.message}.`;
    }
    showFileMessage(`Added "${name}" (${bytes(data.length)}): click its name or type it at the prompt.${kept}`);
  }

  async function removeFile(name) {
    addedFiles.delete(name);
    if (run && run.ready && program === OPENS_FILES) {
      try {
        run.module.FS.unlink(name);
      } catch (error) {
        // not in this run's folder
      }
    }
    listFiles();
    try {
      await PageFileStore.remove(name);
      showFileMessage(`Removed "${name}".`);
    } catch (error) {
      showFileMessage(`Removed "${name}" from this visit; it could not be removed from the browser's storage: ${error.message}.`);
    }
  }

  async function addFiles(files) {
    for (const file of files) await addFile(file);
    keys.focusScreen();
  }

  // A file added while a run is under way, into its folder too.
  function writeIntoRun(name, data) {
    if (run && run.ready && program === OPENS_FILES) run.module.FS.writeFile(name, data);
  }

  // The files added on earlier visits. The run does not wait for them: they
  // go into its folder as they come, long before anyone can type a name.
  async function takeKeptFiles() {
    try {
      for (const { name, data } of await PageFileStore.all()) {
        if (addedFiles.has(name)) continue; // added again on this visit, before the kept copy came
        addedFiles.set(name, data);
        writeIntoRun(name, data);
      }
    } catch (error) {
      showFileMessage(`The files added before could not be read back: ${error.message}.`);
    }
    listFiles();
  }

  document.getElementById("file-chooser").addEventListener("change", (event) => {
    addFiles([...event.target.files]);
    event.target.value = "";
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    addFiles([...event.dataTransfer.files]);
  });

  // ---- Hidden means paused ---------------------------------------------------

  document.addEventListener("visibilitychange", () => {
    if (run) run.page.visibilityChanged();
  });

  // ---- Start -----------------------------------------------------------------

  async function load() {
    retryButton.hidden = true;
    showStatus("loading", `Loading ${program}…`);
    try {
      loaded = await PageLoading.load((progress) => showStatus("loading", `Loading ${program}: ${progress}`));
    } catch (error) {
      showStatus("failed", `${program} could not be loaded: ${error.message}. Check the connection and try again.`);
      retryButton.hidden = false;
      return;
    }
    // A hidden page is not laid out: its run starts at once and draws once shown.
    if (!document.hidden) await canvasSizedOnce;
    start();
  }

  // The service worker's install downloads the whole page again: it waits
  // for the first frame and a quiet moment, so as not to hold the first frame up.
  let keptForOffline = false;
  function keepForOfflineOnce() {
    if (keptForOffline) return;
    keptForOffline = true;
    if (typeof requestIdleCallback === "function") {
      requestIdleCallback(() => PageLoading.keepForOffline());
    } else {
      setTimeout(() => PageLoading.keepForOffline(), 0);
    }
  }

  retryButton.addEventListener("click", load);

  document.title = `${program} - VGA programs`;
  document.getElementById(`program-${program}`).setAttribute("aria-current", "page");
  const missing = PageLoading.missing();
  if (missing) {
    showStatus("unsupported", `${program} cannot run in this browser: the page needs ${missing}.`);
  } else {
    takeKeptFiles();
    load();
  }
})();
