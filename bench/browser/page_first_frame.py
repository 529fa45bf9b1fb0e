#!/usr/bin/python3
"""The page's first frame against a plain canvas page's, on the same server.

    bench/browser/page_first_frame.py [BUILD_DIR] [ROUNDS]

Serves BUILD_DIR/web/page (the page the tests build; default build-test) as
a static host that keeps compressed copies does (web/page_server.py: a
file's .br or .gz copy beside it goes out in its place, with its
Content-Encoding, to a browser that takes that encoding). Beside the page's files the server has one more,
a plain canvas page: a canvas and a script that puts one 720x400 picture on
it at once.

Headless Chromium (as the page's tests run it) loads each page in turn,
ROUNDS times (default 10), with its HTTP cache off and its service workers
bypassed, so that each load is a first visit's. A load's first frame is the
page's own clock, from the navigation's start to the moment the first
picture went onto a canvas (the browser shows it at its next display frame,
the same for both, a wait that would only add the display's beat to both); the viewer's and the
automaton's pages both count. Prints each page's median and spread, what
the viewer's page moves over the connection in its load and what the same
files are uncompressed, and the median and upper quartile of the rounds'
ratios to the plain page with its target (bench/targets.py).
"""

import functools
import http.server
import io
import os
import statistics
import sys
import threading
import time


from page_bench import SOURCE, build_dir, page_tests  # pylint: disable=wrong-import-position
sys.path.insert(0, os.path.join(SOURCE, "bench"))
sys.path.insert(0, os.path.join(SOURCE, "web"))
import page_server  # pylint: disable=wrong-import-position
import targets  # pylint: disable=wrong-import-position

PLAIN_PAGE = "plain-canvas.html"
PLAIN_HTML = b"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A plain canvas</title></head>
<body><canvas id="screen" width="720" height="400"></canvas>
<script>
  const context = document.getElementById("screen").getContext("2d");
  const picture = new ImageData(720, 400);
  for (let i = 0; i < picture.data.length; i += 4) picture.data[i + 3] = 255;
  context.putImageData(picture, 0, 0);
</script></body></html>
"""
# Kept by each page from before its scripts run: when the first picture
# went onto a canvas.
FIRST_FRAME_SCRIPT = """
window.pcFirstFrame = null;
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...rest) {
  put.apply(this, rest);
  if (window.pcFirstFrame === null) window.pcFirstFrame = performance.now();
};
"""


class StaticHost(page_server.PageHandler):
    """The page's server (web/page_server.py), with the plain page beside the
    page's files, counting what it sends."""

    sent = 0  # bytes sent
    whole = 0  # the bytes of the same files uncompressed
    lock = threading.Lock()

    def log_message(self, *arguments):
        pass

    def send_head(self):
        if self.path.split("?", 1)[0] == "/" + PLAIN_PAGE:
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(PLAIN_HTML)))
            self.end_headers()
            self.count(len(PLAIN_HTML), len(PLAIN_HTML))
            return io.BytesIO(PLAIN_HTML)
        body = super().send_head()
        if body is not None and hasattr(body, "fileno"):
            path = self.translate_path(self.path)
            if os.path.isdir(path):
                path = os.path.join(path, "index.html")
            self.count(os.fstat(body.fileno()).st_size, os.path.getsize(path))
        return body

    @staticmethod
    def count(sent, whole):
        with StaticHost.lock:
            StaticHost.sent += sent
            StaticHost.whole += whole


def leave_page(browser):
    """The page before goes first (a running program's page takes a moment
    to leave), so that the next navigation's start is its page's own."""
    browser.driver.get("about:blank")
    time.sleep(0.2)


def first_frame_ms(browser, address):
    browser.driver.get(address)
    deadline = time.monotonic() + 30
    while True:
        shown = browser.driver.execute_script("return window.pcFirstFrame;")
        if shown is not None:
            return shown
        if time.monotonic() > deadline:
            sys.exit(f"no frame on {address}")
        time.sleep(0.02)


def main():
    build = build_dir(sys.argv)
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    tests = page_tests(build)
    handler = functools.partial(StaticHost, directory=tests.PAGE)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    root = f"http://127.0.0.1:{server.server_address[1]}/"
    browser = tests.Browser(root)
    pages = {"plain canvas page": root + PLAIN_PAGE, "viewer's page": root + "?program=viewer",
             "automaton's page": root + "?program=automaton"}
    times = {name: [] for name in pages}
    moved = whole = 0
    try:
        driver = browser.driver
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_FRAME_SCRIPT})
        for address in pages.values():
            leave_page(browser)
            first_frame_ms(browser, address)  # a warm-up: the browser's own start
        for _ in range(rounds):
            for name, address in pages.items():
                leave_page(browser)
                StaticHost.sent = StaticHost.whole = 0
                times[name].append(first_frame_ms(browser, address))
                if name == "viewer's page":
                    moved, whole = StaticHost.sent, StaticHost.whole
    finally:
        browser.quit()
        server.shutdown()
        server.server_close()
    for name, each in times.items():
        spread = ", ".join(f"{ms:.0f}" for ms in sorted(each))
        print(f"{name:<18} first frame {statistics.median(each):6.1f} ms (median; {spread})")
    print(f"the viewer's page moves {moved / 1024:.0f} KB to its first frame "
          f"(the same files uncompressed: {whole / 1024:.0f} KB)")
    # The ratio round by round (each page loaded right after the plain one),
    # judged by its upper quartile as bench/targets.py judges.
    for name in ("viewer's page", "automaton's page"):
        ratios = [page / plain for page, plain in zip(times[name], times["plain canvas page"])]
        targets.line(f"first frame, the {name} / a plain page's", statistics.median(ratios),
                     statistics.quantiles(ratios, n=4)[2], targets.PAGE_FIRST_FRAME_TARGET)
    return 0


if __name__ == "__main__":
    sys.exit(main())
