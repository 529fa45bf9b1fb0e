#!/usr/bin/python3
"""Runs a program with the terminal's size in pixels set: WIDTH HEIGHT PROGRAM [ARGUMENTS].

The rows and columns stay; only the pixel size the terminal reports
(TIOCGWINSZ) changes, as a graphical terminal with cells of WIDTH / columns by
HEIGHT / rows pixels would report it.
"""
import fcntl
import os
import struct
import sys
import termios

rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, int(sys.argv[1]), int(sys.argv[2])))
os.execvp(sys.argv[3], sys.argv[3:])
