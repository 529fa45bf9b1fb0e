#!/usr/bin/python3
"""The page's life in a real browser: its start, a hidden tab, offline use,
the files it keeps, the introduction's length and the speaker.

Debian's chromium, headless, driven through chromedriver by selenium, as in
browser_page_test.py (whose browser, server and native runs these share). Each
test serves a copy of the built page from this process on 127.0.0.1, through
a server that logs every answer and can fail or stop, so the network's faults
are real ones.

    browser_life_test.py GROUP      (PageStart, PageLife, PageTiming, PageOffline or PageKeptFiles)

Environment as for browser_page_test.py. Exit status 77 (skipped) when
Chromium cannot start here.
"""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "web"))
import browser_page_test as page_test  # pylint: disable=wrong-import-position
import page_server  # pylint: disable=wrong-import-position

SAMPLE = page_test.SAMPLE

# Recorded from the document's start, before the page's own scripts: the
# status's states and texts, the frames put on the canvas (and the canvas's
# size at each), the timers set and the tab's visibility, each with the page's
# clock (performance.now()), and the moment the viewer's file buttons come on
# (it waits at its prompt). The status and the buttons are looked at when they
# change (a mutation observer, called once the script that changed them gives
# the browser its turn) and before each frame, so that a change made before a
# frame in the same turn is recorded before it.
RECORDER = """
window.recorded = { states: [], frames: [], frameSizes: [], timers: [], visibility: [], prompt: [], oscillators: [] };
const setTimeoutAsPage = window.setTimeout;
window.setTimeout = function (handler, delay, ...rest) {
  window.recorded.timers.push([performance.now(), delay]);
  return setTimeoutAsPage.call(this, handler, delay, ...rest);
};
const putImageData = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...rest) {
  if (this.canvas.id === 'screen') {
    changes.takeRecords();
    lookAtThePage();
    window.recorded.frames.push(performance.now());
    window.recorded.frameSizes.push([this.canvas.width, this.canvas.height]);
  }
  return putImageData.apply(this, rest);
};
document.addEventListener('visibilitychange', () =>
  window.recorded.visibility.push([performance.now(), document.visibilityState]));
if (window.AudioContext) {
  const createOscillator = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function () {
    window.recordedAudio = this;
    const oscillator = createOscillator.call(this);
    const start = oscillator.start;
    oscillator.start = (...rest) => {
      window.recorded.oscillators.push([oscillator.type, oscillator.frequency.value, this.state]);
      return start.apply(oscillator, rest);
    };
    return oscillator;
  };
}
function lookAtThePage() {
  const status = document.getElementById('status');
  if (status) {
    const last = window.recorded.states[window.recorded.states.length - 1];
    if (!last || last[1] !== status.dataset.state || last[2] !== status.textContent) {
      window.recorded.states.push([performance.now(), status.dataset.state, status.textContent]);
    }
  }
  const button = document.querySelector('button.file-name');
  const waiting = button ? !button.disabled : false;
  const prompt = window.recorded.prompt;
  if (prompt.length === 0 || prompt[prompt.length - 1][1] !== waiting) prompt.push([performance.now(), waiting]);
}
const changes = new MutationObserver(lookAtThePage);
changes.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
"""


class Server:
    """The page's folder over HTTP on 127.0.0.1: every answer logged as
    (path, status); `failing` answers 503 to the next requests of a path;
    `compressed` sends the files' compressed copies (web/page_server.py)."""

    def __init__(self, folder):
        self.log = []
        self.failing = {}
        self.compressed = False
        handler = functools.partial(LoggingHandler, self, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.address = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        """The network gone: nothing listens there any more."""
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


class LoggingHandler(page_server.PageHandler):
    # A connection a request: once stopped, the server answers nothing more.
    protocol_version = "HTTP/1.0"

    def __init__(self, server_record, *arguments, **keywords):
        self.record = server_record
        super().__init__(*arguments, **keywords)

    @property
    def serves_copies(self):
        return self.record.compressed

    def do_GET(self):  # pylint: disable=invalid-name
        path = self.path.split("?", 1)[0]
        if self.record.failing.get(path, 0) > 0:
            self.record.failing[path] -= 1
            self.send_error(503, "Service Unavailable")
            return
        super().do_GET()

    def log_request(self, code="-", size="-"):
        self.record.log.append((self.path, int(code) if str(code).isdigit() else 0))

    def log_message(self, *arguments):
        pass


class LifeTest(page_test.PageTest):
    """A copy of the page served by a Server, and a Chromium for each test
    (each needs a profile of its own: a service worker, kept files)."""

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pc_test_browser_life_")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.page = os.path.join(self.folder, "page")
        shutil.copytree(page_test.PAGE, self.page)
        self.server = Server(self.page)
        self.addCleanup(self.server.stop)

    def open_browser(self, **options):
        """Chromium for this test (self.browser), recording from each document's start."""
        browser = page_test.Browser(self.server.address, **options)
        self.addCleanup(browser.quit)
        browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        self.browser = browser
        return browser

    @staticmethod
    def recorded(browser):
        return browser.driver.execute_script("return window.recorded;")

    @staticmethod
    def status(browser):
        return browser.driver.find_element(By.ID, "status").text


def native_run(test, program, keys, files=None):
    return page_test.native_run(test, program, keys, files)


def hide(browser):
    """Another tab in front: this one is hidden. Gives back the page's handle."""
    shown = browser.driver.current_window_handle
    browser.driver.switch_to.new_window("tab")
    return shown


def show(browser, handle):
    browser.driver.close()
    browser.driver.switch_to.window(handle)


class PageStart(LifeTest):
    def test_without_webassembly_its_simd_or_javascript_the_page_says_why_nothing_runs(self):
        for what, options, shown_id, words in (
                ("no WebAssembly (JIT-less)", {"arguments": ["--js-flags=--jitless"]}, "status", "WebAssembly"),
                # A processor without SSE4.1, as V8 sees it, has no WebAssembly SIMD.
                ("no WebAssembly SIMD", {"arguments": ["--js-flags=--no-enable-sse4-1"]}, "status", "SIMD"),
                ("no JavaScript", {"preferences": {"profile.managed_default_content_settings.javascript": 2}},
                 "no-script", "JavaScript")):
            with self.subTest(what):
                browser = self.open_browser(**options)
                browser.driver.get(self.server.address)
                message = browser.driver.find_element(By.ID, shown_id)
                browser.wait_for(lambda m=message: words in m.text, 10, "the message")
                self.assertTrue(message.is_displayed())
                self.assertIn("cannot run" if shown_id == "status" else "Nothing runs", message.text)
                self.assertNotIn("running", browser.driver.find_element(By.TAG_NAME, "body").text)
                browser.driver.save_screenshot(os.path.join(self.folder, f"{shown_id}.png"))

    def test_a_slow_download_shows_its_progress_and_running_comes_once_the_program_runs(self):
        browser = self.open_browser()
        # About 100 KB a second: the viewer's module takes a few seconds.
        browser.driver.execute_cdp_cmd("Network.enable", {})
        browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 40, "downloadThroughput": 100 * 1024, "uploadThroughput": 100 * 1024})
        browser.open("program=viewer")
        browser.wait_for(lambda: self.recorded(browser)["frames"], 10, "a frame")
        recorded = self.recorded(browser)
        module_done = browser.driver.execute_script(
            "return performance.getEntriesByType('resource').find((e) => e.name.endsWith('viewer.wasm')).responseEnd;")
        loading = [text for _, state, text in recorded["states"] if state == "loading" and "%" in text]
        percents = [int(text.rsplit("(", 1)[1].split("%")[0]) for text in loading]
        self.assertGreaterEqual(len(set(percents)), 5, f"too few steps of progress: {loading}")
        self.assertEqual(percents, sorted(percents))
        self.assertEqual(percents[-1], 100)
        self.assertRegex(loading[0], r"^Loading viewer: \d+ KB of \d+ KB \(\d+%\)$")
        running = next(moment for moment, state, _ in recorded["states"] if state == "running")
        self.assertGreaterEqual(running, module_done, "running before the module was here")
        self.assertGreaterEqual(recorded["frames"][0], running, "a frame before the program ran")
        self.assertFalse(any(state == "running" for _, state, _ in recorded["states"][:len(loading)]))

    def test_served_compressed_it_moves_a_third_and_counts_the_download_in_what_arrived(self):
        self.server.compressed = True
        browser = self.open_browser()
        browser.driver.execute_cdp_cmd("Network.enable", {})
        browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 40, "downloadThroughput": 100 * 1024, "uploadThroughput": 100 * 1024})
        browser.open("program=viewer")
        self.assert_canvas_shows(page_test.native_prompt_screen(self))
        sizes = browser.driver.execute_script(
            "return performance.getEntriesByType('resource').filter((e) => e.name.endsWith('viewer.wasm'))"
            ".map((e) => [e.encodedBodySize, e.decodedBodySize]);")
        self.assertEqual(len(sizes), 1, sizes)
        encoded, decoded = sizes[0]
        self.assertEqual(decoded, os.path.getsize(os.path.join(self.page, "viewer.wasm")))
        self.assertLess(encoded, decoded * 0.4)
        # A compressed copy's length is not the module's: the progress is
        # what has arrived, never a share of the wrong whole.
        loading = [text for _, state, text in self.recorded(browser)["states"] if state == "loading" and "KB" in text]
        self.assertGreaterEqual(len(loading), 3, loading)
        for text in loading:
            self.assertRegex(text, r"^Loading viewer: \d+ KB$")

    def test_the_first_frame_is_drawn_at_the_size_the_canvas_keeps(self):
        # The canvas gets its size with the page's first layout; a run that
        # drew before it would draw at the canvas's default 300x150 first.
        browser = self.open_browser()
        for program in ("viewer", "automaton"):
            with self.subTest(program):
                browser.open(f"program={program}")
                browser.wait_for(lambda: self.recorded(browser)["frames"], 10, "a frame")
                first = self.recorded(browser)["frameSizes"][0]
                kept = browser.driver.execute_script(
                    "const canvas = document.getElementById('screen'); return [canvas.width, canvas.height];")
                self.assertEqual(first, kept)
                self.assertNotEqual(kept, [300, 150])

    def test_a_failed_download_says_so_and_trying_again_runs_the_program(self):
        self.server.failing["/viewer.wasm"] = 1
        browser = self.open_browser()
        browser.driver.get(self.server.address)
        browser.wait_for(lambda: browser.state() == "failed", 20, "the failure")
        self.assertIn("could not be downloaded (503", self.status(browser))
        retry = browser.driver.find_element(By.ID, "retry")
        self.assertTrue(retry.is_displayed())
        retry.click()
        browser.wait_for(lambda: browser.state() == "running", 20, "the program")
        self.assertFalse(retry.is_displayed())
        self.assert_canvas_shows(page_test.native_prompt_screen(self))

    def test_nothing_the_page_asks_for_is_missing_and_each_module_holds_what_it_uses(self):
        browser = self.open_browser()
        browser.open("program=viewer")
        browser.wait_for(lambda: browser.driver.execute_script(
            "return navigator.serviceWorker.controller !== null;"), 20, "the service worker")
        # What a browser asks for beside the page: the icon, the manifest and its icons.
        answers = browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const manifest = await (await fetch('manifest.webmanifest')).json();
              const names = ['/favicon.ico', 'manifest.webmanifest', ...manifest.icons.map((icon) => icon.src)];
              done(await Promise.all(names.map(async (name) => [name, (await fetch(name)).status])));
            })();
        """)
        self.assertEqual([status for _, status in answers], [200] * len(answers), answers)
        self.assertGreater(len(self.server.log), 5)
        self.assertEqual([entry for entry in self.server.log if entry[1] >= 400], [])
        # The samples are in the viewer's module alone: its longest stretch
        # without a zero (the build leaves zeros out of a module's data).
        sample = max(page_test.read_sample().split(b"\0"), key=len)
        self.assertGreater(len(sample), 256)
        for module, holds in (("viewer.wasm", True), ("automaton.wasm", False)):
            with open(os.path.join(self.page, module), "rb") as file:
                self.assertEqual(sample in file.read(), holds, module)


# The canvas's brightest red, sampled in the page every 10 ms while it is shown.
SAMPLE_BRIGHTEST = """
window.brightest = [];
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
function sample() {
  if (!document.hidden) {
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let brightest = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] > brightest) brightest = data[i];
    window.brightest.push([performance.now(), brightest]);
  }
  setTimeout(sample, 10);
}
sample();
"""


class Introduction(LifeTest):
    def introduction(self, hidden_for=0):
        """The viewer's introduction, hidden `hidden_for` seconds once its
        fade-out has begun (it runs from 0.8 s to 2.7 s): the native run, the
        page's length of it (from its first frame, the title shown at the
        machine's start, to its prompt), the times hidden and shown, and the
        canvas's brightest red over time."""
        native = native_run(self, "viewer", "")
        self.assertTrue(native.trace[-1].endswith("exit 124"))
        native_ms = float(native.trace[-1].split()[0])  # the moment it waits at the prompt
        browser = self.open_browser()
        browser.open("program=viewer")
        if hidden_for:
            # Sampling takes the page's thread: the length is measured without it.
            browser.driver.execute_script(SAMPLE_BRIGHTEST)
            grey = [level for _, level in page_test.fade_levels(native.trace)][0]
            browser.wait_for(lambda: any(0 < level < grey for _, level in browser.driver.execute_script(
                "return window.brightest;")), 10, "the fade-out")
            handle = hide(browser)
            time.sleep(hidden_for)
            show(browser, handle)
        browser.wait_for(lambda: any(waiting for _, waiting in self.recorded(browser)["prompt"]), 20, "the prompt")
        self.assert_canvas_shows(native.screen)
        recorded = self.recorded(browser)
        running = next(moment for moment, state, _ in recorded["states"] if state == "running")
        first_frame = recorded["frames"][0]
        self.assertGreaterEqual(first_frame, running)
        at_prompt = next(moment for moment, waiting in recorded["prompt"] if waiting)
        samples = browser.driver.execute_script("return window.brightest || [];")
        return native, native_ms, at_prompt - first_frame, recorded, samples



class PageLife(Introduction):
    def test_a_hidden_tab_holds_the_fade_where_it_was(self):
        native, native_ms, page_ms, recorded, samples = self.introduction(hidden_for=2)
        (hidden_at, hidden), (shown_at, shown) = recorded["visibility"][:2]
        self.assertEqual((hidden, shown), ("hidden", "visible"))
        self.assertEqual([moment for moment in recorded["frames"] if hidden_at + 20 < moment < shown_at], [],
                         "frames while hidden")
        # The machine clock held: the prompt came after the native length and the time hidden.
        self.assertGreater(page_ms, native_ms * 0.99 + (shown_at - hidden_at),
                           f"the introduction took {page_ms:.0f} ms, hidden {shown_at - hidden_at:.0f} ms of it")
        # The fade went on from where it was: the level shown last before the
        # tab was hidden, or the next ones, first when it is shown again.
        levels = [level for _, level in page_test.fade_levels(native.trace)]
        before = [level for moment, level in samples if moment < hidden_at][-1]
        after = next(level for moment, level in samples if moment > shown_at + 20)
        self.assertIn(before, levels)
        self.assertGreater(before, 0, "the fade was over before the tab was hidden")
        self.assertLessEqual(levels.index(after) - levels.index(before), 3,
                             f"the fade jumped from {before} to {after} while hidden")

    def test_a_hidden_automaton_does_no_work_and_goes_on_when_shown(self):
        browser = self.open_browser()
        browser.open("program=automaton")
        time.sleep(2)  # the message's second, then the generations
        handle = hide(browser)
        time.sleep(3)
        show(browser, handle)
        time.sleep(1)
        recorded = self.recorded(browser)
        (hidden_at, _), (shown_at, _) = recorded["visibility"][:2]
        frames = recorded["frames"]
        self.assertEqual([moment for moment in frames if hidden_at + 20 < moment < shown_at], [],
                         "frames while hidden")
        self.assertGreater(len([moment for moment in frames if moment > shown_at]), 10, "no generations once shown")
        self.assertEqual(browser.state(), "running")
        browser.type("x")
        native = native_run(self, "automaton", "{polls 5}x")
        self.assertEqual(browser.wait_for_end(), native.status)
        self.assert_canvas_shows(native.screen)

    def test_at_the_prompt_the_page_sets_no_timer_and_a_typed_name_still_wakes_it(self):
        native = native_run(self, "viewer", SAMPLE + "{enter}")
        browser = self.open_browser()
        browser.open("program=viewer")
        browser.wait_for(lambda: any(waiting for _, waiting in self.recorded(browser)["prompt"]), 20, "the prompt")
        time.sleep(2.5)  # the screen's text for assistive technology, once it has settled
        since = browser.driver.execute_script("return performance.now();")
        time.sleep(3)
        recorded = self.recorded(browser)
        self.assertEqual([timer for timer in recorded["timers"] if timer[0] > since], [], "timers at the prompt")
        self.assertEqual([moment for moment in recorded["frames"] if moment > since], [], "frames at the prompt")
        browser.type(SAMPLE + Keys.ENTER)
        self.assert_canvas_shows(native.screen)

    def test_the_bell_sounds_a_square_wave_once_a_key_was_pressed(self):
        browser = self.open_browser()
        browser.open("program=viewer")
        browser.driver.execute_script("PageSpeaker.beep();")
        self.assertEqual(self.recorded(browser)["oscillators"], [], "a sound before any key")
        browser.type("x")  # at the prompt once the introduction is over
        browser.wait_for(lambda: browser.driver.execute_script(
            "PageSpeaker.beep(); return window.recorded.oscillators.length > 0;"), 10, "the beep")
        kind, frequency, state = self.recorded(browser)["oscillators"][0]
        self.assertEqual((kind, state), ("square", "running"))
        self.assertAlmostEqual(frequency, 800, delta=100)
        # Silent between beeps: a running context keeps the browser's audio threads busy.
        browser.wait_for(lambda: browser.driver.execute_script("return window.recordedAudio.state;") == "suspended",
                         5, "the speaker's context suspended after its beep")


class PageTiming(Introduction):
    """Run alone (RUN_SERIAL): what else the machine runs delays the page's thread."""

    def test_the_introduction_lasts_as_long_as_natively(self):
        _, native_ms, page_ms, _, _ = self.introduction()
        self.assertLess(abs(page_ms - native_ms), native_ms / 100,
                        f"the introduction took {page_ms:.0f} ms; natively {native_ms:.0f} ms")


class PageOffline(LifeTest):
    def visit(self, browser, query="program=viewer"):
        browser.open(query)
        browser.wait_for(lambda: browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const names = await caches.keys();
              done(navigator.serviceWorker.controller !== null && names.length === 1 ? names[0] : null);
            })();"""), 30, "the page kept by its service worker")
        return kept(browser)

    def test_after_one_visit_the_viewer_runs_with_the_network_gone(self):
        native_picture = native_run(self, "viewer", SAMPLE + "{enter}")
        browser = self.open_browser()
        self.visit(browser)
        self.server.stop()
        browser.driver.execute_cdp_cmd("Network.enable", {})
        browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        browser.driver.refresh()
        browser.wait_for(lambda: browser.state() in ("running", "failed"), 30, "the program")
        self.assertEqual(browser.state(), "running", self.status(browser))
        self.assert_canvas_shows(page_test.native_prompt_screen(self))
        browser.type(SAMPLE + Keys.ENTER)
        self.assert_canvas_shows(native_picture.screen)

    def test_a_new_build_replaces_the_kept_page(self):
        browser = self.open_browser()
        first = self.visit(browser)
        # A new build: index.html changes, and the build lists the folder again.
        index = os.path.join(self.page, "index.html")
        with open(index, encoding="utf-8") as file:
            text = file.read()
        with open(index, "w", encoding="utf-8") as file:
            file.write(text.replace("</head>", '<meta name="build" content="the second build">\n</head>'))
        # Later than the first (the server's times are whole seconds).
        later = os.stat(index).st_mtime + 10
        os.utime(index, (later, later))
        subprocess.run(["cmake", f"-DPAGE={self.page}",
                        f"-DTEMPLATE={os.path.join(page_test.SOURCE, 'web', 'service-worker.js.in')}",
                        "-P", os.path.join(page_test.SOURCE, "web", "keep_page.cmake")], check=True)
        browser.driver.refresh()
        self.assertEqual(second_build(browser), "the second build", "online: " + self.status(browser))
        # The new worker has kept the new build and, active, let the old one go
        # (the caches' names read once: the new one is made before it is filled).
        def only_the_new_build_kept():
            names = kept(browser)
            return len(names) == 1 and names != first

        browser.wait_for(only_the_new_build_kept, 30, "the new build kept")
        self.server.stop()
        browser.driver.refresh()
        browser.wait_for(lambda: browser.state() in ("running", "failed"), 30, "the program")
        self.assertEqual(second_build(browser), "the second build", f"offline: {self.status(browser)}, {kept(browser)}")
        self.assertEqual(browser.state(), "running", self.status(browser))


def kept(browser):
    """The names of the page's caches."""
    return browser.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; caches.keys().then((names) => done(names));")


def second_build(browser):
    return browser.driver.execute_script(
        "const meta = document.querySelector('meta[name=build]'); return meta && meta.content;")


def drop(browser, name, data):
    """A drop as the page sees it: a DataTransfer with the file."""
    browser.driver.execute_script("""
        const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], arguments[0]));
        document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    """, name, base64.b64encode(data).decode("ascii"))


class PageKeptFiles(LifeTest):
    def file_names(self, browser):
        return [button.text for button in browser.driver.find_elements(By.CSS_SELECTOR, "#file-list button.file-name")]

    def message(self, browser):
        return browser.driver.find_element(By.ID, "file-message").text

    def test_names_that_cannot_be_typed_are_refused_saying_why(self):
        browser = self.open_browser()
        browser.open("program=viewer")
        for what, name, why in (
                ("80 characters", "n" * 76 + ".pcx", "80 characters"),
                ("a character no key types", "zdjęcie.pcx", '"ę"'),
                ("a folder's separator", "a\\b.pcx", '"\\"')):
            with self.subTest(what):
                drop(browser, name, b"x")
                browser.wait_for(lambda n=name: n in self.message(browser), 10, "the message")
                self.assertIn("is not added", self.message(browser))
                self.assertIn(why, self.message(browser))
                self.assertNotIn(name, self.file_names(browser))
        # 79 characters can be typed and are added.
        name = "n" * 75 + ".pcx"
        drop(browser, name, b"x")
        browser.wait_for(lambda: name in self.file_names(browser), 10, "the file in the list")
        self.assertIn("(1 byte)", self.message(browser))

    def test_a_name_in_code_page_437_opens_when_typed(self):
        # ü is 81h at the prompt; the DOS file services ask the host for über.pcx.
        native = native_run(self, "viewer", SAMPLE + "{enter}")
        browser = self.open_browser()
        browser.open("program=viewer")
        drop(browser, "über.pcx", page_test.read_sample())
        browser.wait_for(lambda: "über.pcx" in self.file_names(browser), 10, "the file in the list")
        self.assert_canvas_shows(page_test.native_prompt_screen(self))
        # ü as a German keyboard gives it: the key right of P.
        browser.driver.execute_script("""
            document.getElementById('screen-input').dispatchEvent(
                new KeyboardEvent('keydown', {key: 'ü', code: 'BracketLeft', bubbles: true}));""")
        browser.type("ber.pcx" + Keys.ENTER)
        self.assert_canvas_shows(native.screen)

    def test_an_added_file_stays_across_reloads_until_removed_and_its_name_types_itself(self):
        native = native_run(self, "viewer", "kept.pcx{enter}", {"kept.pcx": page_test.read_sample()})
        browser = self.open_browser()
        browser.open("program=viewer")
        drop(browser, "kept.pcx", page_test.read_sample())
        browser.wait_for(lambda: "kept.pcx" in self.file_names(browser), 10, "the file in the list")
        browser.driver.refresh()
        browser.wait_for(lambda: browser.state() == "running", 20, "the program")
        self.assertIn("kept.pcx", self.file_names(browser))
        # Its name is a button while the viewer waits at its prompt.
        button = browser.driver.find_element(By.XPATH, "//button[@class='file-name'][text()='kept.pcx']")
        self.assertFalse(button.is_enabled(), "a name to type before the prompt")
        browser.wait_for(button.is_enabled, 20, "the prompt")
        self.assert_canvas_shows(page_test.native_prompt_screen(self))
        button.click()
        self.assert_canvas_shows(native.screen)
        # Removed, it is gone, after a reload too.
        browser.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Remove kept.pcx']").click()
        browser.wait_for(lambda: "kept.pcx" not in self.file_names(browser), 10, "the file gone")
        browser.driver.refresh()
        browser.wait_for(lambda: browser.state() == "running", 20, "the program")
        self.assertNotIn("kept.pcx", self.file_names(browser))
        self.assertIn(SAMPLE, self.file_names(browser))


if __name__ == "__main__":
    sys.exit(page_test.main(sys.modules[__name__]))
