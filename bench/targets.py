#!/usr/bin/env python3
"""bench/targets.py PROCESSES DECODER GENERATIONS: the figures of one
bench/compare run beside their targets.

PROCESSES is what process_compare printed; DECODER and GENERATIONS are the
JSON output of viewer_bench (BM_Decode*) and automaton_bench
(WholeProcess/1000000). Prints one line a figure: the ratio measured, the
target, and whether it is met (and the generations beside the loop with the
program's own rule and move, which has none); the exit status is 0 either way (a figure
missed is a finding, not a failure of the run).
"""
import json
import sys

RSS_TARGET_KB = 3.9 * 1000  # 3.9 MB

# (label as process_compare prints it, or its start) -> target ratio
PROCESS_TARGETS = [
    ("picture show ", 1.0),
    ("headless run ending at once", 3.0),
    ("plasma.pcx with PC_DUMP", 1.5),
]
# (benchmark name, label or None, counter) -> (figure, target)
DECODER_TARGETS = {
    ("BM_DecodeSample/0/manual_time", "plasma.pcx", "times_memcpy"): ("decoder, plasma.pcx / memcpy", 15.0),
    ("BM_DecodeLiteralHeavy/manual_time", None, "times_memcpy"): ("decoder, literal-heavy / memcpy", 8.0),
    ("BM_DecodeRunHeavy/manual_time", None, "times_memset"): ("decoder, run-heavy / memset", 3.0),
}
GENERATIONS = ("WholeProcess/1000000/iterations:5/manual_time", "times_plain_loop")
GENERATIONS_TARGET = 1.15


def line(figure, measured, target, unit="x"):
    verdict = "met" if measured <= target else "MISSED"
    print(f"{figure:<52} {measured:8.2f}{unit} {'<=':>4} {target:6.2f}{unit}  {verdict}")


def main(processes_path, decoder_path, generations_path):
    print(f"{'figure':<52} {'measured':>9} {'target':>11}")
    with open(processes_path, encoding="utf-8") as processes:
        for row in processes:
            fields = row.split()
            if len(fields) < 5 or not fields[-2].endswith("x"):
                continue
            label = " ".join(fields[:-4])
            ratio = float(fields[-2].rstrip("x"))
            for start, target in PROCESS_TARGETS:
                if label.startswith(start):
                    line(label, ratio, target)
            if label.startswith("headless run ending at once"):
                line("largest resident size of that run (MB)", float(fields[-1]) / 1000, RSS_TARGET_KB / 1000,
                     " ")
    with open(decoder_path, encoding="utf-8") as decoder:
        for benchmark in json.load(decoder)["benchmarks"]:
            for (name, label, counter), (figure, target) in DECODER_TARGETS.items():
                if benchmark["name"] == name and (label is None or benchmark.get("label") == label):
                    line(figure, benchmark[counter], target)
    with open(generations_path, encoding="utf-8") as generations:
        for benchmark in json.load(generations)["benchmarks"]:
            if benchmark["name"] == GENERATIONS[0]:
                line("a million generations / plain loop", benchmark[GENERATIONS[1]], GENERATIONS_TARGET)
                # No target: the same loop with the program's rule and row move, beside which
                # what is left is the console and the machine.
                label = "  the same / that loop with the program's rule and move"
                print(f"{label:<52} {benchmark['times_loop_as_the_program']:8.2f}x  (no target)")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: bench/targets.py PROCESSES DECODER GENERATIONS")
    main(*sys.argv[1:])
