#!/usr/bin/python3
"""Replays the terminal front end's bytes in pyte and compares what it shows.

Usage: pyte_replay.py STEPS.json

STEPS.json holds {"columns": C, "rows": R, "steps": [STEP, ...]}; each STEP is
{"name": text, "bytes": hex, "cells": [[row, column, character, fg, bg], ...],
"cursor": [row, column] or null}: after the step's bytes the cell at row and
column (from 0) must show the character, in the foreground (6 hex digits, or
"" when it does not show) and background, and a visible cursor must be there.
Exit status 0 when all match, 1 with the differences listed, 77 without pyte.
"""
import json
import sys

try:
    import pyte
except ImportError:
    print("Debian's python3-pyte is missing (import pyte failed)")
    sys.exit(77)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        script = json.load(f)
    screen = pyte.Screen(script["columns"], script["rows"])
    stream = pyte.ByteStream(screen)
    failures = []
    for step in script["steps"]:
        stream.feed(bytes.fromhex(step["bytes"]))
        wrong = 0
        for row, column, character, fg, bg in step["cells"]:
            cell = screen.buffer[row][column]
            if cell.data != character or cell.bg != bg or (fg and cell.fg != fg):
                wrong += 1
                if wrong <= 5:
                    failures.append(f"{step['name']}: row {row} column {column}: shows {cell.data!r} "
                                    f"fg {cell.fg} bg {cell.bg}, wanted {character!r} fg {fg or 'any'} bg {bg}")
        if wrong > 5:
            failures.append(f"{step['name']}: {wrong} cells wrong in all")
        cursor = step.get("cursor")
        if cursor is not None and (screen.cursor.y, screen.cursor.x) != tuple(cursor):
            failures.append(f"{step['name']}: cursor at row {screen.cursor.y} column {screen.cursor.x}, "
                            f"wanted {cursor[0]} {cursor[1]}")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
