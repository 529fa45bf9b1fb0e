#!/usr/bin/python3
"""Checks a recording (PC_RECORD) against the run's dump and, given, its trace.

    check_recording.py GIF DUMP_DIR [TRACE]

Decodes every frame with Pillow (Debian's python3-pil), as a player shows it:
each frame over the ones before. Checks that frames are at least 1/30 s
apart, that the last frame is the dump's screen.png and that the frames last until the
end of the run (state.json's clock_ms; the last frame is held at least a
second). With the viewer's trace: that the title of its introduction shows,
in every frame, the colour the trace gives DAC register 56 (text colour 8) at
the frame's start, and that the logo's frame starts when the logo came. Prints what fails and
exits 1; exits 77 when Pillow is missing.
"""
import json
import sys

try:
    from PIL import Image
except ImportError:
    print("Debian's python3-pil is missing (import PIL failed)")
    sys.exit(77)

SHORTEST_MS = 1000 / 30
LAST_HOLD_MS = 1000
# The viewer's title: row 10, columns 12 to 69 of the 80x25 screen, 9x16 cells.
TITLE_AREA = (11 * 9, 9 * 16, 69 * 9, 10 * 16)
# Delays are whole hundredths, carried: a frame's start is off by at most 5 ms.
ROUNDING_MS = 10


def nearest(image, size):
    """Scaled as the recorder scales: each pixel takes the dot under its centre."""
    (width, height), (from_width, from_height) = size, image.size
    dots = list(image.getdata())
    columns = [(2 * x + 1) * from_width // (2 * width) for x in range(width)]
    scaled = Image.new("RGB", size)
    scaled.putdata([dots[(2 * y + 1) * from_height // (2 * height) * from_width + column]
                    for y in range(height) for column in columns])
    return scaled


def frames_of(path):
    """(start ms, duration ms, RGB image) of every frame."""
    gif = Image.open(path)
    frames, start, index = [], 0, 0
    while True:
        duration = gif.info.get("duration", 0)
        frames.append((start, duration, gif.convert("RGB").copy()))
        start += duration
        index += 1
        try:
            gif.seek(index)
        except EOFError:
            return frames


def dac_56_timeline(trace_path):
    """(ms, (r, g, b) as 8-bit levels) for each write of DAC register 56."""
    timeline = []
    with open(trace_path, encoding="latin-1") as trace:
        for line in trace:
            fields = line.split()
            if len(fields) == 6 and fields[1] == "dac-write" and fields[2] == "56":
                level = [int(v) & 0x3F for v in fields[3:6]]
                timeline.append((float(fields[0]), tuple(v << 2 | v >> 4 for v in level)))
    return timeline


def first_event_ms(trace_path, event):
    with open(trace_path, encoding="latin-1") as trace:
        for line in trace:
            fields = line.split(maxsplit=1)
            if len(fields) == 2 and fields[1].startswith(event):
                return float(fields[0])
    return None


def colours_between(timeline, low, high):
    """The register's values in force at some moment from low to high."""
    values = {value for (ms, value) in timeline if low <= ms <= high}
    before = [value for (ms, value) in timeline if ms < low]
    if before:
        values.add(before[-1])
    return values


def main():
    gif_path, dump = sys.argv[1], sys.argv[2]
    trace_path = sys.argv[3] if len(sys.argv) > 3 else None
    failures = []
    frames = frames_of(gif_path)

    for number, (start, duration, _) in enumerate(frames[:-1]):
        if duration < 30:
            failures.append(f"frame {number} at {start} ms lasts {duration} ms, under 1/30 s")
    for first in range(len(frames) - 3):
        span = frames[first + 3][0] - frames[first][0]
        if span < 3 * SHORTEST_MS - ROUNDING_MS:
            failures.append(f"frames {first} to {first + 3} start within {span} ms")

    screen = Image.open(f"{dump}/screen.png").convert("RGB")
    if screen.size != frames[0][2].size:  # a mode of another size: scaled to the first
        screen = nearest(screen, frames[0][2].size)
    last_start, last_duration, last = frames[-1]
    if last.size != screen.size or last.tobytes() != screen.tobytes():
        failures.append("the last frame is not the dump's screen.png")
    with open(f"{dump}/state.json", encoding="utf-8") as state:
        end_ms = float(json.load(state)["clock_ms"])
    shown_until = last_start + last_duration
    if shown_until < end_ms - ROUNDING_MS or (last_duration > LAST_HOLD_MS + ROUNDING_MS
                                              and abs(shown_until - end_ms) > ROUNDING_MS):
        failures.append(f"the frames last until {shown_until} ms, the run ended at {end_ms} ms")

    if trace_path is not None:
        timeline = dac_56_timeline(trace_path)
        logo_ms = first_event_ms(trace_path, "copy-text")
        titled = 0
        for number, (start, _, image) in enumerate(frames):
            if logo_ms is None or start >= logo_ms - ROUNDING_MS:
                break
            shown = set(image.crop(TITLE_AREA).getdata()) - {(0, 0, 0)}
            allowed = colours_between(timeline, start - ROUNDING_MS, start + ROUNDING_MS)
            if not shown <= allowed:
                failures.append(f"frame {number} at {start} ms shows the title in {sorted(shown)}, "
                                f"DAC 56 was {sorted(allowed)} then")
            titled += bool(shown)
        if logo_ms is None or abs(last_start - logo_ms) > ROUNDING_MS:
            failures.append(f"the last frame starts at {last_start} ms, the logo came at {logo_ms} ms")
        if titled < 10:
            failures.append(f"only {titled} frames show the fading title")

    for failure in failures:
        print(failure)
    print(f"{len(frames)} frames, the last at {last_start} ms")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
