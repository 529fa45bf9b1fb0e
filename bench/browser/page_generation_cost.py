#!/usr/bin/python3
"""A generation of the automaton in the page against one in the native
headless program of the same source.

    bench/browser/page_generation_cost.py [BUILD_DIR] [ROUNDS]

The automaton runs with the virtual clock (no message pause) and a key
script that ends it after a number of generations ({polls N}x: it asks for a
key once a generation). Natively (BUILD_DIR/automaton, PC_DISPLAY=none) each
run's own CPU time is wait4's; in the page (BUILD_DIR/web/page, the page the
tests build, in headless Chromium as the page's tests run it) a run's time is
the page's own clock from the module's start to the program's end, on the
page's one thread, which the program keeps busy from start to end (it gives
the page a moment at each frame, and draws it). Each side runs SHORT and LONG
generations, the two in turn, ROUNDS times (default 5); a round's cost of a
generation is the difference of its two runs over the difference of the
counts, so that what a run costs once (loading, the start, the closing
screen) drops out. Prints both costs, the median and upper quartile of the
rounds' ratios, and the target (bench/targets.py).
"""

import os
import statistics
import subprocess
import sys
import time


from page_bench import SOURCE, build_dir, page_tests  # pylint: disable=wrong-import-position
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import targets  # pylint: disable=wrong-import-position

SHORT = 40000
LONG = 400000
# Kept by the page from before its scripts run: when the module started
# (the status says "running") and when the program ended (an exit status).
TIMES_SCRIPT = """
window.pcTimes = {};
new MutationObserver(() => {
  const status = document.getElementById("status");
  if (!status) return;
  if (status.dataset.state === "running" && !("running" in pcTimes)) pcTimes.running = performance.now();
  if (status.dataset.exitStatus !== undefined && !("ended" in pcTimes)) pcTimes.ended = performance.now();
}).observe(document, { subtree: true, attributes: true, childList: true });
"""


def keys(generations):
    return "{polls %d}x" % generations


def native_seconds(build, generations):
    """The CPU time of one native headless run."""
    environment = dict(os.environ, PC_DISPLAY="none", PC_CLOCK="virtual", PC_KEYS=keys(generations))
    process = subprocess.Popen([os.path.join(build, "automaton")], env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"the native automaton ended with status {process.returncode}")
    return usage.ru_utime + usage.ru_stime


def page_seconds(browser, generations):
    """The page's time from the module's start to the program's end."""
    query = "program=automaton&PC_CLOCK=virtual&PC_KEYS=" + keys(generations).replace("{", "%7B").replace("}", "%7D")
    browser.driver.get(f"{browser.address}?{query}")
    deadline = time.monotonic() + 300
    while True:
        times = browser.driver.execute_script("return window.pcTimes;")
        if times and "ended" in times and "running" in times:
            return (times["ended"] - times["running"]) / 1000
        if time.monotonic() > deadline:
            sys.exit("the page's automaton did not end")
        time.sleep(0.05)


def per_generation(short_times, long_times):
    """A generation's cost in each round: the long run's time less the short one's."""
    return [(long - short) / (LONG - SHORT) for short, long in zip(short_times, long_times)]


def main():
    build = build_dir(sys.argv)
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    tests = page_tests(build)
    server = tests.serve(tests.PAGE)
    browser = tests.Browser(f"http://127.0.0.1:{server.server_address[1]}/")
    times = {("native", SHORT): [], ("native", LONG): [], ("page", SHORT): [], ("page", LONG): []}
    try:
        browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TIMES_SCRIPT})
        page_seconds(browser, SHORT)  # a warm-up: the browser's caches
        for _ in range(rounds):
            for generations in (SHORT, LONG):
                times[("native", generations)].append(native_seconds(build, generations))
                times[("page", generations)].append(page_seconds(browser, generations))
    finally:
        browser.quit()
        server.shutdown()
    native = per_generation(times[("native", SHORT)], times[("native", LONG)])
    page = per_generation(times[("page", SHORT)], times[("page", LONG)])
    ratios = [in_page / natively for in_page, natively in zip(page, native)]
    for (side, generations), seconds in sorted(times.items()):
        spread = ", ".join(f"{each:.3f}" for each in sorted(seconds))
        print(f"{side:<6} {generations:>6} generations: {spread} s")
    print(f"a generation natively (headless, CPU time): {statistics.median(native) * 1e6:8.2f} us (median)")
    print(f"a generation in the page (its thread's time): {statistics.median(page) * 1e6:8.2f} us (median)")
    # Judged by the upper quartile of the rounds' ratios, as bench/targets.py judges.
    targets.line("a generation in the page / natively headless", statistics.median(ratios),
                 statistics.quantiles(ratios, n=4)[2], targets.PAGE_GENERATION_TARGET)
    return 0


if __name__ == "__main__":
    sys.exit(main())
