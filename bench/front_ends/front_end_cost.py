#!/usr/bin/python3
"""What a generation of the automaton costs in the terminal and in the window,
beside the same build headless.

    bench/front_ends/front_end_cost.py [BUILD_DIR] [ROUNDS] [--display N]

BUILD_DIR (default build-rel) holds a Release build of the automaton and its
window module. Each round runs the automaton on the real clock, its key
behind a number of polls (a generation each), in three places: headless
(PC_DISPLAY=none), in an 80x50 tmux pane (PC_DISPLAY=terminal, a tmux server
of its own) and in a window (PC_DISPLAY=window) on an Xvfb of its own with a
1280x1024 screen (a window of 1280x960); each twice, for one generation and
for GENERATIONS more, and the difference of the two runs' CPU time (user and
system, the program's own, from wait4) over GENERATIONS is a generation's
cost there, without the start and the end. The runs of a round follow one
another, so the ratios pair runs that saw the same load; ROUNDS rounds
(default 9). Prints each round's costs, then the ratios' median and upper
quartile beside the target (bench/targets.py), the verdict by the upper
quartile. Only the program's CPU time counts: tmux's and the X server's are
the terminal's and the display's, as a user's terminal or desktop is.

--display N starts the Xvfb as display :N (else it takes the first free one).
Needs tmux and Xvfb (scripts/install-packages).
"""
import os
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import targets  # noqa: E402  (bench/targets.py)

GENERATIONS = 3_000_000
TMUX_SOCKET = f"pc-front-end-cost-{os.getpid()}"
CLEARED = ("PC_", "DISPLAY", "WAYLAND_DISPLAY")


def cpu_seconds_of(command, environment):
    """Runs `command` to its end; its own user and system CPU seconds."""
    pid = os.posix_spawn(command[0], command, environment)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{shlex.join(command)} ended with status {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def settings(display, generations):
    base = {key: value for key, value in os.environ.items() if not key.startswith(CLEARED)}
    # The key after as many polls as generations, less the first.
    return dict(base, PC_DISPLAY=display, PC_KEYS=f"{{polls {generations - 1}}}x")


def headless(automaton, generations):
    return cpu_seconds_of([automaton], settings("none", generations))


def in_window(automaton, generations, x_display):
    return cpu_seconds_of([automaton], dict(settings("window", generations), DISPLAY=x_display))


def in_terminal(automaton, generations, work):
    """In the tmux pane: this script, as the pane's command, runs the
    automaton and writes its CPU seconds into a file."""
    result = os.path.join(work, "terminal.txt")
    if os.path.exists(result):
        os.remove(result)
    environment = settings("terminal", generations)
    assignments = [f"{key}={value}" for key, value in environment.items() if key.startswith("PC_")]
    pane = [sys.executable, os.path.abspath(__file__), "--measure", result, "--", "/usr/bin/env",
            *assignments, automaton]
    channel = f"done-{os.getpid()}"
    tmux("send-keys", "-t", "bench", shlex.join(pane) + f"; tmux -L {TMUX_SOCKET} wait-for -S {channel}",
         "Enter")
    tmux("wait-for", channel)
    with open(result, encoding="utf-8") as lines:
        return float(lines.read())


def measure(result, command):
    """The pane's side of in_terminal()."""
    pid = os.posix_spawn(command[0], command, os.environ)
    _, _, usage = os.wait4(pid, 0)
    with open(result, "w", encoding="utf-8") as out:
        out.write(f"{usage.ru_utime + usage.ru_stime}\n")


def tmux(*arguments):
    subprocess.run(["tmux", "-L", TMUX_SOCKET, *arguments], check=True, stdout=subprocess.DEVNULL)


def start_xvfb(number):
    command = ["Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"]
    if number is not None:
        server = subprocess.Popen(command[:1] + [f":{number}"] + command[1:], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        display = f":{number}"
    else:
        read, write = os.pipe()
        server = subprocess.Popen(command + ["-displayfd", str(write)], pass_fds=(write,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
    socket = f"/tmp/.X11-unix/X{display[1:]}"
    for _ in range(100):  # until it takes clients
        if os.path.exists(socket) or server.poll() is not None:
            break
        time.sleep(0.05)
    if server.poll() is not None:
        sys.exit(f"Xvfb {display} did not start")
    return server, display


def cost_per_generation(run):
    """A generation's CPU seconds: the long run less the short one."""
    return (run(1 + GENERATIONS) - run(1)) / GENERATIONS


def upper_quartile(values):
    if len(values) < 2:
        return values[0]
    return statistics.quantiles(values, n=4, method="inclusive")[2]


def main(arguments):
    if arguments[:1] == ["--measure"]:
        measure(arguments[1], arguments[3:])
        return
    display_number = None
    if "--display" in arguments:
        at = arguments.index("--display")
        display_number = int(arguments[at + 1])
        del arguments[at:at + 2]
    build = arguments[0] if arguments else "build-rel"
    rounds = int(arguments[1]) if len(arguments) > 1 else 9
    automaton = os.path.abspath(os.path.join(build, "automaton"))

    server, x_display = start_xvfb(display_number)
    work = tempfile.mkdtemp(prefix="pc-front-end-cost.")
    tmux("new-session", "-d", "-x", "80", "-y", "50", "-s", "bench", "/bin/sh")
    socket_path = subprocess.run(["tmux", "-L", TMUX_SOCKET, "display-message", "-p", "#{socket_path}"],
                                 check=True, capture_output=True, text=True).stdout.strip()
    ratios = {"terminal": [], "window": []}
    try:
        print(f"{'round':>5} {'headless':>12} {'terminal':>12} {'window':>12}   (ns of CPU a generation)")
        for number in range(1, rounds + 1):
            alone = cost_per_generation(lambda g: headless(automaton, g))
            terminal = cost_per_generation(lambda g: in_terminal(automaton, g, work))
            window = cost_per_generation(lambda g: in_window(automaton, g, x_display))
            ratios["terminal"].append(terminal / alone)
            ratios["window"].append(window / alone)
            print(f"{number:>5} {alone * 1e9:>12.1f} {terminal * 1e9:>12.1f} {window * 1e9:>12.1f}")
    finally:
        subprocess.run(["tmux", "-L", TMUX_SOCKET, "kill-server"], stderr=subprocess.DEVNULL)
        if os.path.exists(socket_path):  # the ended server leaves its socket behind
            os.remove(socket_path)
        server.send_signal(signal.SIGTERM)
        server.wait()
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)
    print()
    for front_end, values in ratios.items():
        print(f"{front_end} / headless: median {statistics.median(values):.3f}x, "
              f"upper quartile {upper_quartile(values):.3f}x over {len(values)} rounds")
    print()
    targets.front_end_lines(
        {name: (statistics.median(values), upper_quartile(values)) for name, values in ratios.items()})


if __name__ == "__main__":
    main(sys.argv[1:])
