#!/usr/bin/python3
"""The CPU the page uses while a program waits.

    bench/browser/page_idle_cpu.py [BUILD_DIR] [SECONDS]

Serves BUILD_DIR/web/page (the page the tests build; default build-test) and
opens it in headless Chromium as the page's tests do
(tests/e2e/browser/browser_page_test.py), three times: the viewer waiting at
its prompt (nothing blinks), the automaton's last screen (the cursor blinks
at the VGA's rate), and the automaton's generations in a tab hidden behind
another (the machine paused). Each time it adds up the CPU time of every
process of that Chromium over SECONDS (default 20) and prints it as a share
of one core, process by process and in all.

Beside the last screen, the browser's own cost of what it shows: a plain page
of one canvas, desynchronized as the page's is, on which a script puts one
cell at each change of the cursor's blink, 8.75 times a second, and nothing else.
"""

import base64

import os
import sys
import time

from page_bench import SOURCE, build_dir, page_tests

sys.path.insert(0, os.path.join(SOURCE, "bench"))
import targets  # pylint: disable=wrong-import-position


def descendants(pid):
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue
        if parent == pid:
            children.append(int(entry))
    return [pid] + [each for child in children for each in descendants(child)]


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        with open(f"/proc/{pid}/cmdline", encoding="utf-8", errors="replace") as cmdline:
            kind = next((argument[len("--type="):] for argument in cmdline.read().replace("\0", " ").split()
                         if argument.startswith("--type=")), "browser")
    except (FileNotFoundError, ProcessLookupError):
        return None
    return kind, int(fields[11]) + int(fields[12])  # utime + stime


def viewer_at_its_prompt(browser):
    browser.open("program=viewer")
    time.sleep(6)  # the introduction's pauses and fades, then the prompt


def automaton_at_its_last_screen(browser):
    browser.open("program=automaton")
    time.sleep(2)  # the message, then some generations
    browser.type("x")
    browser.wait_for_end()


def automaton_in_a_hidden_tab(browser):
    browser.open("program=automaton")
    time.sleep(2)  # the message, then some generations
    browser.driver.switch_to.new_window("tab")
    time.sleep(1)


# The plain page: a 720x400 canvas, and a 9x2 cell put on it, white and black by turns.
PLAIN_BLINK = "data:text/html;base64," + base64.b64encode(b"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A blinking cell</title></head>
<body style="margin:0;background:#000"><canvas id="screen" width="720" height="400"></canvas><script>
const context = document.getElementById("screen").getContext("2d", { alpha: false, desynchronized: true });
const cells = [255, 0].map((level) => new ImageData(new Uint8ClampedArray(9 * 2 * 4).fill(level), 9, 2));
let phase = 0;
function blink() {
  phase = 1 - phase;
  context.putImageData(cells[phase], 9, 398);
  setTimeout(blink, 8000 / 70);
}
blink();
</script></body></html>""").decode("ascii")


def plain_page_blinking_a_cell(browser):
    browser.driver.get(PLAIN_BLINK)
    time.sleep(2)


def measure(tests, what, settle, seconds):
    server = tests.serve(tests.PAGE)
    browser = tests.Browser(f"http://127.0.0.1:{server.server_address[1]}/")
    try:
        settle(browser)
        processes = descendants(browser.driver.service.process.pid)
        before = {pid: cpu_ticks(pid) for pid in processes}
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        after = {pid: cpu_ticks(pid) for pid in processes}
    finally:
        browser.quit()
        server.shutdown()
    tick = os.sysconf("SC_CLK_TCK")
    total = 0.0
    for pid in processes:
        if before[pid] is None or after[pid] is None:
            continue
        used = (after[pid][1] - before[pid][1]) / tick
        total += used
        print(f"{pid:>8} {after[pid][0]:<10} {100 * used / elapsed:6.2f}% of a core")
    print(f"all: {100 * total / elapsed:.2f}% of a core over {elapsed:.1f} s, {what}")
    return 100 * total / elapsed


def main():
    build = build_dir(sys.argv)
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    tests = page_tests(build)
    prompt = measure(tests, "the viewer at its prompt", viewer_at_its_prompt, seconds)
    last_screen = measure(tests, "the automaton's last screen, its cursor blinking", automaton_at_its_last_screen,
                          seconds)
    plain = measure(tests, "a plain canvas page blinking a cell", plain_page_blinking_a_cell, seconds)
    measure(tests, "the automaton's generations in a hidden tab", automaton_in_a_hidden_tab, seconds)
    # One measure each: its median and upper quartile are that one.
    targets.line("the page at the viewer's prompt, a core's", prompt, prompt, targets.PAGE_PROMPT_CPU_TARGET, "%")
    targets.line("the page at the automaton's last screen, a core's", last_screen, last_screen,
                 targets.PAGE_LAST_SCREEN_CPU_TARGET, "%")
    print(f"the last screen / the plain page blinking a cell: {last_screen / plain:.2f}x "
          f"({last_screen:.2f}% against {plain:.2f}% of a core)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
