// The page's side of the browser front end (pc/browser/browser_front_end.cpp):
// it loads the chosen program's module, hands it the canvas, the keys
// (keys.js) and the page's buttons, shows the screen's text (screen_text.js),
// and keeps the files the user adds for every run.
//
// Each run is a fresh module instance (createProgram), as each native run is
// a fresh process. The program calls the `page` object of its run: it asks
// for the canvas's size, puts pixels on it, takes the queued events, sleeps
// until an event or a timer (the page does nothing in between: no busy loop)
// and says when it ended.
"use strict";

(() => {
  const PROGRAMS = ["viewer", "automaton"];
  // The folder the program starts in: samples/ is there, and the added files.
  const RUN_FOLDER = "/files";
  const SAMPLES = ["samples/mandel.pcx", "samples/palette.pcx", "samples/plasma.pcx", "samples/rainbow.pcx"];
  // The machine's settings a run takes from the page's address
  // (?program=automaton&PC_KEYS=...), as a native run takes them from its
  // environment. Those that name host files or the display have no meaning here.
  const SETTINGS = ["PC_KEYS", "PC_CLOCK", "PC_START_MODE", "PC_START_ATTRIBUTE", "PC_HEAP_BYTES"];
  // Names the program's folder already holds.
  const TAKEN_NAMES = new Set(["samples", ".", ".."]);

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

  const address = new URLSearchParams(location.search);
  const requested = address.get("program");
  const program = PROGRAMS.includes(requested) ? requested : PROGRAMS[0];
  const addedFiles = new Map(); // name -> Uint8Array, written into every run
  let run = null; // the run on the page: { page, module }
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

  // ---- The canvas ----------------------------------------------------------

  // The canvas has the device's pixels, so the program's scaler draws every
  // one of them and the browser smooths nothing again.
  function fitCanvas(width, height) {
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    if (run) run.page.wake();
  }
  new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    if (entry.devicePixelContentBoxSize) {
      const size = entry.devicePixelContentBoxSize[0];
      fitCanvas(size.inlineSize, size.blockSize);
    } else {
      const size = entry.contentBoxSize[0];
      fitCanvas(Math.round(size.inlineSize * devicePixelRatio), Math.round(size.blockSize * devicePixelRatio));
    }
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
    let waking = null; // resolves the timed sleep under way
    let asleep = false; // the program is suspended in a sleep
    let restartWanted = false;
    let ended = false; // the program has ended; its last screen stays
    const channel = new MessageChannel();
    const yielded = [];
    channel.port1.onmessage = () => yielded.shift()();

    const page = {
      canvasWidth: () => canvas.width,
      canvasHeight: () => canvas.height,
      putPixels(bytes, width, height, x, y, w, h) {
        const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4);
        context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
      },
      takeEvent: () => events.shift(),
      // A moment for the page (0), or a sleep until an event or the timer.
      sleep(ms) {
        if (events.length > 0 || restartWanted) return Promise.resolve();
        asleep = true;
        if (ms <= 0) {
          // Without a timer's clamp: the page takes its events, then the program goes on.
          return new Promise((resolve) => {
            yielded.push(() => {
              asleep = false;
              resolve();
            });
            channel.port2.postMessage(0);
          });
        }
        return new Promise((resolve) => {
          const timer = setTimeout(wake, ms);
          function wake() {
            clearTimeout(timer);
            waking = null;
            asleep = false;
            resolve();
          }
          waking = wake;
        });
      },
      // While the program sleeps, its main() has returned to the browser:
      // the runtime's "exit" then is no end of the program.
      asleep: () => asleep,
      wake() {
        if (waking) waking();
      },
      queue(event) {
        events.push(event);
        page.wake();
      },
      toggleFullScreen,
      savePicture,
      screenText: (rows) => screenText.show(rows),
      hasEnded: () => ended,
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
      onRuntimeInitialized() {
        module.FS.chdir(RUN_FOLDER);
        for (const [name, data] of addedFiles) module.FS.writeFile(name, data);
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
    run = { page, module };
    showStatus("running", `${program} running: click or tap the screen and type.`);
    createProgram(module).catch((error) => showStatus("failed", `${program} could not start: ${error}`));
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

  function listFiles() {
    fileList.replaceChildren();
    for (const name of [...SAMPLES, ...addedFiles.keys()]) {
      const item = document.createElement("li");
      item.textContent = name;
      fileList.append(item);
    }
  }

  async function addFile(file) {
    const name = file.name;
    if (TAKEN_NAMES.has(name) || name.includes("/")) {
      showFileMessage(`"${name}" cannot be added: the program's folder has that name already.`);
      return;
    }
    const data = new Uint8Array(await file.arrayBuffer());
    addedFiles.set(name, data);
    if (run && run.module.FS) run.module.FS.writeFile(name, data);
    listFiles();
    showFileMessage(`Added "${name}" (${data.length} bytes): type ${name} at the prompt.`);
  }

  async function addFiles(files) {
    for (const file of files) await addFile(file);
    keys.focusScreen();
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

  // ---- Start -----------------------------------------------------------------

  document.title = `${program} - VGA programs`;
  document.getElementById(`program-${program}`).setAttribute("aria-current", "page");
  listFiles();
  const script = document.createElement("script");
  script.src = `${program}.js`;
  script.onload = start;
  script.onerror = () => showStatus("failed", `${program}.js could not be loaded.`);
  document.body.append(script);
})();
