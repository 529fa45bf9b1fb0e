#!/usr/bin/python3
"""The page (web/) in a real browser, against the native programs.

Debian's chromium runs headless, driven through chromedriver by selenium; the
page is served from this process on 127.0.0.1 at a port picked now. Each
check compares the page with a native run of the same program in this build
(PC_DISPLAY=none, the virtual clock, PC_DUMP): the canvas pixel for pixel with
the dump's screen.png as the window's scaler shows it at the canvas's size
(expected_canvas), the exit status, the standard output.

    browser_page_test.py GROUP      (ViewerPage, AutomatonPage or PageFiles)

Environment: PC_WEB_PAGE (the built page), PC_BUILD_DIR (the native build),
PC_SOURCE_DIR; PC_CHROMIUM and PC_CHROMEDRIVER name the browser and its
driver when they are not chromium and chromedriver on PATH. Exit status 77
(skipped) when Chromium cannot start here.
"""

import base64
import functools
import http.server
import io
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SKIPPED = 77
PAGE = os.environ.get("PC_WEB_PAGE", "")
BUILD = os.environ.get("PC_BUILD_DIR", "")
SOURCE = os.environ.get("PC_SOURCE_DIR", "")
SAMPLE = "samples/plasma.pcx"
# The window's size: a canvas whose scale is no whole number, so the
# smoothed remainder is compared too.
WINDOW_SIZE = (1000, 900)
# The status of a run stopped by Ctrl-Break (pc/host/services/services.h).
CTRL_BREAK_STATUS = 255


def level_8bit(level6):
    """A DAC level as the canvas shows it (pc/screen/raster.h)."""
    return (level6 & 0x3F) << 2 | (level6 & 0x3F) >> 4


class NativeRun:
    """A native run of a program to its end, in a folder of its own holding
    the samples and `files`: exit status, standard output, dump, trace."""

    def __init__(self, program, keys, files=None):
        self.folder = tempfile.mkdtemp(prefix="pc_test_browser_native_")
        shutil.copytree(os.path.join(SOURCE, "samples"), os.path.join(self.folder, "samples"))
        for name, data in (files or {}).items():
            with open(os.path.join(self.folder, name), "wb") as file:
                file.write(data)
        environment = dict(os.environ, PC_DISPLAY="none", PC_CLOCK="virtual", PC_KEYS=keys,
                           PC_DUMP=os.path.join(self.folder, "dump"),
                           PC_TRACE=os.path.join(self.folder, "trace.txt"))
        try:
            done = subprocess.run([os.path.join(BUILD, program)], cwd=self.folder, env=environment,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=False)
        except subprocess.TimeoutExpired:
            self.remove()
            raise
        self.status = done.returncode
        self.output = done.stdout.decode("latin-1") + done.stderr.decode("latin-1")
        self.screen = os.path.join(self.folder, "dump", "screen.png")
        with open(os.path.join(self.folder, "trace.txt"), encoding="utf-8") as trace:
            self.trace = trace.read().splitlines()

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def native_run(test, program, keys, files=None):
    run = NativeRun(program, keys, files)
    test.addCleanup(run.remove)
    return run


def chromium():
    return os.environ.get("PC_CHROMIUM") or shutil.which("chromium")


def chromedriver():
    return os.environ.get("PC_CHROMEDRIVER") or shutil.which("chromedriver")


class Browser:
    """Chromium, headless, with a profile of its own, on the served page."""

    def __init__(self, address, arguments=(), preferences=None):
        """`arguments`: Chromium's own, beside the tests'; `preferences`: the profile's."""
        self.profile = tempfile.mkdtemp(prefix="pc_test_browser_chromium_")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium()
        for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         f"--user-data-dir={self.profile}", f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}",
                         *arguments):
            options.add_argument(argument)
        if preferences:
            options.add_experimental_option("prefs", preferences)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        try:
            self.driver = webdriver.Chrome(service=Service(chromedriver()), options=options)
        except WebDriverException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.address = address
        # Downloads (the screenshots) land in a folder of the profile's.
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, query):
        self.driver.get(f"{self.address}?{query}")
        self.wait_for(lambda: self.state() in ("running", "ended"), 30, "the program to start")

    def state(self):
        return self.driver.find_element(By.ID, "status").get_attribute("data-state")

    def exit_status(self):
        status = self.driver.find_element(By.ID, "status").get_attribute("data-exit-status")
        return None if status is None else int(status)

    def output(self):
        return self.driver.find_element(By.ID, "output").text

    def wait_for(self, condition, seconds, what):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}")
            time.sleep(0.05)

    def wait_for_end(self, seconds=30):
        self.wait_for(lambda: self.exit_status() is not None, seconds, "the program's end")
        return self.exit_status()

    def canvas(self):
        data = self.driver.execute_script("return document.getElementById('screen').toDataURL('image/png');")
        return Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGB")

    def type(self, keys):
        self.driver.find_element(By.ID, "screen-input").send_keys(keys)

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):  # the test's output is the test's
        pass


class PageTest(unittest.TestCase):
    """One Chromium and one server for a group of tests."""

    server = None
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.server = serve(PAGE)
        cls.browser = Browser(f"http://127.0.0.1:{cls.server.server_address[1]}/")

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        cls.server.server_close()

    def expected_canvas(self, screen_png, size=None):
        """The native screen as the canvas at its present size (or `size`) shows it."""
        width, height = size or self.browser.driver.execute_script(
            "const c = document.getElementById('screen'); return [c.width, c.height];")
        out = os.path.join(tempfile.mkdtemp(prefix="pc_test_browser_canvas_"), "expected.png")
        self.addCleanup(shutil.rmtree, os.path.dirname(out), True)
        subprocess.run([os.path.join(BUILD, "expected_canvas"), screen_png, str(width), str(height), out],
                       check=True)
        with Image.open(out) as image:
            return image.convert("RGB")

    def assert_canvas_shows(self, screen_png, seconds=20):
        """Waits until the canvas equals the native screen pixel for pixel."""
        expected = self.expected_canvas(screen_png)
        deadline = time.monotonic() + seconds
        while True:
            shown = self.browser.canvas()
            if shown.size == expected.size and shown.tobytes() == expected.tobytes():
                return
            if time.monotonic() > deadline:
                differing = sum(1 for a, b in zip(shown.getdata(), expected.getdata()) if a != b)
                self.fail(f"the canvas ({shown.size}) differs from {screen_png} ({expected.size}) "
                          f"in {differing} pixels")
            time.sleep(0.1)

    def run_to_end(self, typed):
        """Types at the program's prompt; a key more when it waits for one after that."""
        self.browser.type(typed)
        try:
            self.browser.wait_for(lambda: self.browser.exit_status() is not None, 5, "the end")
        except AssertionError:
            self.browser.type("x")
        return self.browser.wait_for_end()

    def assert_ends_as_native(self, native, status):
        self.assertEqual(status, native.status)
        self.assertEqual(self.browser.output().strip(), native.output.strip())
        self.assert_canvas_shows(native.screen)


# The fade-out of the introduction: text colour 8 (DAC register 56) from its
# grey to black, a level a step. The page's canvas is sampled in the page
# itself, every 10 ms, for its brightest red.
SAMPLE_FADE = """
window.fadeSamples = [];
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
function sample() {
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let brightest = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] > brightest) brightest = data[i];
  window.fadeSamples.push([performance.now(), brightest]);
  if (window.fadeSamples.length < 600) setTimeout(sample, 10);
}
sample();
"""


def fade_levels(trace):
    """(ms, red level as shown) of every write to DAC register 56, in order."""
    levels = []
    for line in trace:
        moment, _, event = line.partition(" ")
        words = event.split()
        if words[:2] == ["dac-write", "56"]:
            levels.append((float(moment), level_8bit(int(words[2]))))
    return levels


def fade_out_levels(trace):
    """(ms, red level as shown) of each write to DAC register 56 in the fade-out."""
    levels = fade_levels(trace)
    # The fade-out is the run of writes going down to black.
    start = next(i for i, (_, level) in enumerate(levels) if level < levels[0][1])
    end = next(i for i in range(start, len(levels)) if levels[i][1] == 0)
    return [levels[start - 1]] + levels[start:end + 1]


class ViewerPage(PageTest):
    def test_the_introduction_fades_at_the_traces_moments_and_the_picture_is_the_native_one(self):
        native_prompt = native_run(self, "viewer", "")
        native_picture = native_run(self, "viewer", SAMPLE + "{enter}")
        native_end = native_run(self, "viewer", SAMPLE + "{enter}x")

        self.browser.open("program=viewer")
        self.browser.driver.execute_script(SAMPLE_FADE)
        self.assert_canvas_shows(native_prompt.screen)

        # The levels the canvas went through, at the trace's moments.
        trace = fade_out_levels(native_prompt.trace)
        samples = self.browser.driver.execute_script("return window.fadeSamples;")
        grey, black = trace[0][1], 0
        first_drop = next(i for i, (_, level) in enumerate(samples) if 0 < level < grey)
        last = next(i for i in range(first_drop, len(samples)) if samples[i][1] == black)
        fade = samples[first_drop:last + 1]
        seen = [level for _, level in fade]
        self.assertEqual(seen, sorted(seen, reverse=True), "the fade went back up")
        trace_levels = [level for _, level in trace]
        self.assertTrue(set(seen) <= set(trace_levels), f"levels not in the trace: {set(seen) - set(trace_levels)}")
        self.assertGreaterEqual(len(set(seen)), len(set(trace_levels)) // 2, "the fade jumped")
        # Each level shows within a few steps of the moment the trace gives it.
        step_ms = trace[2][0] - trace[1][0]
        trace_start, page_start = trace[1][0], fade[0][0]
        for moment, level in fade:
            expected = max((ms, shown) for ms, shown in trace if ms - trace_start <= moment - page_start)[1]
            self.assertLessEqual(abs(trace_levels.index(level) - trace_levels.index(expected)) * step_ms, 4 * step_ms,
                                 f"level {level} at {moment - page_start:.0f} ms; the trace has {expected}")

        self.browser.type(SAMPLE + Keys.ENTER)
        self.assert_canvas_shows(native_picture.screen)
        self.browser.type("x")
        self.assertEqual(self.browser.wait_for_end(), native_end.status)
        self.assertEqual(self.browser.state(), "ended")
        self.assert_canvas_shows(native_end.screen)

    def test_ctrl_c_at_the_prompt_stops_the_run_as_ctrl_break_does(self):
        # Natively: Ctrl-Break once the introduction is over, at the prompt.
        native = native_run(self, "viewer", "{wait 8000}{break}")
        self.browser.open("program=viewer")
        self.assert_canvas_shows(native_prompt_screen(self))
        self.browser.type(Keys.CONTROL + "c" + Keys.NULL)
        self.assert_ends_as_native(native, self.browser.wait_for_end())
        self.assertEqual(native.status, CTRL_BREAK_STATUS)


    def test_the_screenshot_and_full_screen_show_the_windows_pixels(self):
        native_picture = native_run(self, "viewer", SAMPLE + "{enter}")
        self.browser.open("program=viewer")
        self.browser.wait_for(lambda: self.browser.driver.execute_script(
            "return document.getElementById('screen').width > 0;"), 10, "the canvas")
        self.assert_canvas_shows(native_prompt_screen(self))
        self.browser.type(SAMPLE + Keys.ENTER)
        self.assert_canvas_shows(native_picture.screen)

        # The screenshot: the window's (Ctrl+F5), 4:3 with each dot four pixels wide.
        self.browser.click("screenshot")
        self.browser.wait_for(lambda: any(name.endswith(".png") for name in os.listdir(self.browser.downloads)),
                              10, "the screenshot's download")
        shot = next(name for name in os.listdir(self.browser.downloads) if name.endswith(".png"))
        self.assertRegex(shot, r"^viewer-\d{8}-\d{6}\.png$")
        with Image.open(os.path.join(self.browser.downloads, shot)) as image:
            saved = image.convert("RGB")
        expected = self.expected_canvas(native_picture.screen, (1280, 960))
        self.assertEqual(saved.size, expected.size)
        self.assertEqual(saved.tobytes(), expected.tobytes(), "the screenshot differs from the window's")

        # Full screen: the monitor fills the screen, the canvas is drawn again at its new size.
        before = self.browser.canvas().size
        self.browser.click("full-screen")
        self.browser.wait_for(lambda: self.browser.driver.execute_script(
            "return document.fullscreenElement && document.fullscreenElement.id;") == "monitor", 10, "full screen")
        self.browser.wait_for(lambda: self.browser.canvas().size != before, 10, "the canvas's new size")
        self.assert_canvas_shows(native_picture.screen)
        # Alt+Enter leaves it, as in the window; the program, waiting for a key, gets none.
        self.browser.type(Keys.ALT + Keys.ENTER + Keys.NULL)
        self.browser.wait_for(lambda: self.browser.driver.execute_script("return !document.fullscreenElement;"),
                              10, "the page again")
        self.assert_canvas_shows(native_picture.screen)
        self.assertEqual(self.browser.state(), "running")


def native_prompt_screen(test):
    return native_run(test, "viewer", "").screen


class AutomatonPage(PageTest):
    def test_the_first_rows_are_the_native_ones(self):
        # Ctrl-Break after 30 generations, from a key script in the address.
        keys = "{polls 30}{break}"
        native = native_run(self, "automaton", keys)
        self.browser.open("program=automaton&PC_KEYS=" + urllib.parse.quote(keys))
        self.assert_ends_as_native(native, self.browser.wait_for_end())

    def test_a_bad_setting_in_the_address_stops_it_before_it_starts_as_natively(self):
        environment = dict(os.environ, PC_DISPLAY="none", PC_CLOCK="sometimes")
        refused = subprocess.run([os.path.join(BUILD, "automaton")], env=environment, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=60, check=False)
        self.assertEqual(refused.returncode, 64)
        self.browser.open("program=automaton&PC_CLOCK=sometimes")
        self.assertEqual(self.browser.wait_for_end(), refused.returncode)
        self.assertEqual(self.browser.output().strip(), refused.stderr.decode("latin-1").strip())

    def test_the_ctrl_break_button_stops_it_and_run_again_starts_it_afresh(self):
        self.browser.open("program=automaton")
        time.sleep(1.5)  # the message's second, then the generations
        self.browser.click("ctrl-break")
        self.assertEqual(self.browser.wait_for_end(), CTRL_BREAK_STATUS)
        self.browser.click("restart")
        self.browser.wait_for(lambda: self.browser.state() == "running", 10, "a new run")
        self.assertIsNone(self.browser.exit_status())
        self.browser.type("x")
        native = native_run(self, "automaton", "{polls 5}x")
        self.assertEqual(self.browser.wait_for_end(), native.status)
        self.assert_canvas_shows(native.screen)


def pcx_header_only(size):
    """A file that starts as a PCX picture (manufacturer 0Ah, RLE, 8 bits) of `size` bytes."""
    header = bytes([0x0A, 5, 1, 8]) + bytes(124)
    return header + bytes(size - len(header))


# Names typed at the prompt, with the files the folder holds: the page and the
# native program must give the same end, screen and output.
FILE_CASES = [
    ("a picture over 65,000 bytes", "big.pcx", {"big.pcx": pcx_header_only(70000)}),
    ("a file that is not a PCX picture", "notes.txt", {"notes.txt": b"Not a picture at all.\r\n" * 20}),
    ("a missing name", "missing.pcx", {}),
    ("an empty path: standard input, empty in the page", "", {}),
]


class PageFiles(PageTest):
    def add_file(self, name, data):
        """Adds a file through the page's file chooser."""
        folder = tempfile.mkdtemp(prefix="pc_test_browser_upload_")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, name)
        with open(path, "wb") as file:
            file.write(data)
        self.browser.driver.find_element(By.ID, "file-chooser").send_keys(path)
        self.browser.wait_for(lambda: name in self.browser.driver.find_element(By.ID, "file-list").text, 10,
                              f"{name} in the page's files")

    def test_bad_names_and_files_end_as_natively(self):
        for what, name, files in FILE_CASES:
            with self.subTest(what):
                native = native_run(self, "viewer", name + "{enter}x", files)
                self.browser.open("program=viewer")
                for file_name, data in files.items():
                    self.add_file(file_name, data)
                self.assert_canvas_shows(native_prompt_screen(self))
                self.assert_ends_as_native(native, self.run_to_end(name + Keys.ENTER))

    def test_a_dropped_picture_is_in_the_file_system_under_its_name(self):
        native = native_run(self, "viewer", "dropped.pcx{enter}", {"dropped.pcx": read_sample()})
        self.browser.open("program=viewer")
        # A drop as the page sees it: a DataTransfer with the file.
        self.browser.driver.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], 'dropped.pcx'));
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
        """, base64.b64encode(read_sample()).decode("ascii"))
        self.browser.wait_for(lambda: "dropped.pcx" in self.browser.driver.find_element(By.ID, "file-list").text,
                              10, "the dropped file in the list")
        self.assertIn("dropped.pcx", self.browser.driver.find_element(By.ID, "file-message").text)
        self.assert_canvas_shows(native_prompt_screen(self))
        self.browser.type("dropped.pcx" + Keys.ENTER)
        self.assert_canvas_shows(native.screen)


def read_sample():
    with open(os.path.join(SOURCE, SAMPLE), "rb") as file:
        return file.read()


def main(module=None):
    """Runs the group of tests named on the command line, from `module` (this one unless told)."""
    module = module or sys.modules[__name__]
    if len(sys.argv) != 2 or not PAGE or not BUILD or not SOURCE:
        print(module.__doc__, file=sys.stderr)
        return 64
    # Named by path, so that nothing looks for (or downloads) a browser or a driver.
    for name, path in (("chromium", chromium()), ("chromedriver", chromedriver())):
        if not path or not os.access(path, os.X_OK):
            print(f"skipped: no {name} (Debian packages chromium, chromium-driver; or PC_CHROMIUM, PC_CHROMEDRIVER)",
                  file=sys.stderr)
            return SKIPPED
    try:
        Browser("about:blank").quit()
    except WebDriverException as error:
        print(f"skipped: Chromium cannot start here: {error.msg}", file=sys.stderr)
        return SKIPPED
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1], module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
