#!/usr/bin/env python3
"""bench/targets.py PROCESSES DECODER GENERATIONS [LINK]: the figures of one
bench/compare run beside their targets.

PROCESSES is the JSON process_compare wrote (--json); DECODER and GENERATIONS
are the JSON output of viewer_bench (BM_Decode*) and automaton_bench
(WholeProcess/1000000); LINK, when given, what slow_link_bench printed (the
lag of a key and of Ctrl+C behind a 1 Mbit/s link, by wall time). Every other
figure is judged by CPU time (user and system) or peak memory; each by its
upper quartile over the rounds: a target is met only where three rounds in
four meet it, so that a verdict holds from run to run. Prints one line a figure: the median and the upper quartile, the target,
met or MISSED; the exit status is 0 either way (a figure missed is a finding,
not a failure of the run).
"""
import json
import sys

# The programs' own peak memory (each run's own account as it ends, KiB; 2.5 MiB is 2,560 KiB).
PEAK_TARGET_MIB = 2.5
KIB_PER_MIB = 1024

# (label as process_compare was given it, or its start) -> CPU-time ratio target
PROCESS_TARGETS = [
    ("picture show ", 0.9),
    ("headless run ending at once", 3.0),
    ("plasma.pcx with PC_DUMP", 1.5),
]
# The runs whose peak memory is judged: the programs' own runs, not the dump's.
PEAK_JUDGED = ("picture show ", "headless run ending at once")
# (benchmark name, label or None, counter) -> (figure, target)
DECODER_TARGETS = {
    ("BM_DecodeSample/0/iterations:401/manual_time", "plasma.pcx", "times_memcpy"): ("decoder, plasma.pcx / memcpy", 15.0),
    ("BM_DecodeLiteralHeavy/iterations:401/manual_time", None, "times_memcpy"): ("decoder, literal-heavy / memcpy", 8.0),
    ("BM_DecodeRunHeavy/iterations:401/manual_time", None, "times_memset"): ("decoder, run-heavy / memset", 3.0),
}
GENERATIONS = "WholeProcess/1000000/iterations:21/manual_time"
GENERATIONS_TARGET = 1.15
# The median lag of a key and of Ctrl+C behind a 1 Mbit/s link, in ms.
LINK_LAG_TARGET_MS = 250.0
# The page's (bench/browser/): a generation of the automaton in the page against one natively
# headless, the first frame against a plain canvas page's on the same server, and the share of a
# core the page takes at the automaton's last screen and at the viewer's prompt (%).
PAGE_GENERATION_TARGET = 3.0
PAGE_FIRST_FRAME_TARGET = 2.0
PAGE_LAST_SCREEN_CPU_TARGET = 1.0
PAGE_PROMPT_CPU_TARGET = 0.2
# A generation's CPU time in each front end over headless, by the upper
# quartile of the rounds (bench/front_ends/front_end_cost.py).
FRONT_END_TARGETS = {"terminal": 1.15, "window": 1.15}


def line(figure, median, upper, target, unit="x"):
    verdict = "met" if upper <= target else "MISSED"
    print(f"{figure:<48} {median:7.2f}{unit} {upper:7.2f}{unit}  {'<=':>2} {target:5.2f}{unit}  {verdict}")


def timings(decoder, generations):
    """The benchmarks' own CPU and wall times (medians), beside the ratios above."""
    print()
    for benchmark in decoder:
        if benchmark["name"].startswith("BM_Decode") and "decode_cpu_us" in benchmark:
            name = benchmark["name"].split("/iterations")[0] + " " + benchmark.get("label", "")
            print(f"  {name:<58} a decode: {benchmark['decode_cpu_us']:8.2f} us CPU, "
                  f"{benchmark['decode_wall_us']:8.2f} us wall")
    for benchmark in generations:
        if benchmark["name"] == GENERATIONS:
            print(f"  {'a million generations, the whole process':<58} {benchmark['process_cpu_ms']:8.1f} ms CPU, "
                  f"{benchmark['process_wall_ms']:8.1f} ms wall, "
                  f"{benchmark['process_peak_kb'] / KIB_PER_MIB:.2f} MiB peak")


def link_lines(link_path):
    """The lag behind the slow link (slow_link_bench): median and upper quartile in ms."""
    with open(link_path, encoding="utf-8") as link:
        for row in link:
            # "slow link 1 Mbit/s, key     lag median  114.1 ms, upper quartile  120.3 ms  (...)"
            fields = row.split()
            if fields[:3] != ["slow", "link", "1"] or "lag" not in fields:
                continue
            figure = "lag behind 1 Mbit/s, " + " ".join(fields[4:fields.index("lag")]) + " (ms)"
            if "median" not in fields or "quartile" not in fields:
                print(f"{figure:<48} {'none':>8}  MISSED")
                continue
            median = float(fields[fields.index("median") + 1])
            upper = float(fields[fields.index("quartile") + 1])
            line(figure, median, upper, LINK_LAG_TARGET_MS, " ")


def front_end_lines(ratios):
    """The front ends' figures (front_end_cost.py): for each, the median and
    the upper quartile of its rounds' ratios, beside its target."""
    print(f"{'figure (CPU time)':<48} {'median':>8} {'upper q.':>8}  {'target':>9}")
    for front_end, target in FRONT_END_TARGETS.items():
        median, upper = ratios[front_end]
        line(f"a generation in the {front_end} / headless", median, upper, target)


def main(processes_path, decoder_path, generations_path, link_path=None):
    print(f"{'figure (CPU time; peak memory)':<48} {'median':>8} {'upper q.':>8}  {'target':>9}")
    with open(processes_path, encoding="utf-8") as processes:
        pairs = json.load(processes)["pairs"]
    for pair in pairs:
        label = pair["label"]
        for start, target in PROCESS_TARGETS:
            if label.startswith(start):
                ratio = pair["cpu_ratio"]
                line(label, ratio["median"], ratio["upper_quartile"], target)
    for pair in pairs:
        if pair["label"].startswith(PEAK_JUDGED):
            peak = pair["peak_kb"]
            name = pair["label"].split(" / ")[0] + ", peak memory (MiB)"
            line(name, peak["median"] / KIB_PER_MIB, peak["upper_quartile"] / KIB_PER_MIB, PEAK_TARGET_MIB, " ")
    with open(decoder_path, encoding="utf-8") as decoder_file:
        decoder = json.load(decoder_file)["benchmarks"]
    with open(generations_path, encoding="utf-8") as generations_file:
        generations = json.load(generations_file)["benchmarks"]
    for benchmark in decoder:
        for (name, label, counter), (figure, target) in DECODER_TARGETS.items():
            if benchmark["name"] == name and (label is None or benchmark.get("label") == label):
                line(figure, benchmark[counter], benchmark[counter + "_upper_quartile"], target)
    for benchmark in generations:
        if benchmark["name"] == GENERATIONS:
            line("a million generations / plain loop", benchmark["times_plain_loop"],
                 benchmark["times_plain_loop_upper_quartile"], GENERATIONS_TARGET)
            line("  that process, peak memory (MiB)", benchmark["process_peak_kb"] / KIB_PER_MIB,
                 benchmark["process_peak_kb_upper_quartile"] / KIB_PER_MIB, PEAK_TARGET_MIB, " ")
            # No target: the same loop with the program's rule and row move, beside which
            # what is left is the console and the machine.
            label = "  the same / that loop with the program's rule and move"
            print(f"{label:<48} {benchmark['times_loop_as_the_program']:7.2f}x  (no target)")
    if link_path is not None:
        link_lines(link_path)
    timings(decoder, generations)


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: bench/targets.py PROCESSES DECODER GENERATIONS [LINK]")
    main(*sys.argv[1:])
