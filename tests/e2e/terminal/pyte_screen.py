#!/usr/bin/python3
"""What a terminal shows after the bytes a program wrote, as pyte draws them.

Usage: pyte_screen.py BYTES_FILE COLUMNS ROWS
Prints the screen, one line a row, trailing blanks dropped; exit status 77
when Debian's python3-pyte is missing.
"""
import sys

try:
    import pyte
except ImportError:
    print("Debian's python3-pyte is missing (import pyte failed)")
    sys.exit(77)

screen = pyte.Screen(int(sys.argv[2]), int(sys.argv[3]))
stream = pyte.ByteStream(screen)
with open(sys.argv[1], "rb") as f:
    stream.feed(f.read())
for line in screen.display:
    print(line.rstrip())
