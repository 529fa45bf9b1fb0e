#!/usr/bin/python3
"""Checks a recording (PC_RECORD) against the run's dump and, given, its trace.

    check_recording.py GIF DUMP_DIR [TRACE]

Decodes every frame with Pillow (Debian's python3-pil), as a player shows it:
each frame over the ones before. Checks that frames are 4:3 (720x540 for a
run that starts in a text mode, 640x480 in mode 13h), at least 1/30 s
apart, that the last frame is the dump's screen.png as the window scales it
(whole-number enlargement, the remainder smoothed; where that would make
more than a GIF frame's 256 colours, the nearest dots) and that the frames
last until the end of the run (state.json's clock_ms; the last frame is held
at least a second). With the viewer's trace: that the title of its
introduction shows, in every frame, the colour the trace gives DAC register
56 (text colour 8) at the frame's start, and that the logo's frame starts
when the logo came. Prints what fails and exits 1; exits 77 when Pillow or
numpy is missing.
"""
import json
import sys

try:
    import numpy
    from PIL import Image
except ImportError as missing:
    print(f"Debian's python3-pil or python3-numpy is missing ({missing})")
    sys.exit(77)

SHORTEST_MS = 1000 / 30
LAST_HOLD_MS = 1000
# The viewer's title: row 10, columns 12 to 69 of the 80x25 screen, 9x16 cells
# (in the screen's 720x400 dots).
TITLE_AREA = (11 * 9, 9 * 16, 69 * 9, 10 * 16)
# Delays are whole hundredths, carried: a frame's start is off by at most 5 ms.
ROUNDING_MS = 10


def taps(dots, pixels, smoothed):
    """For each pixel along an axis: its two dots and the second's weight in
    256ths, as the window's scaler takes them (a slow reference of it)."""
    factor = max(1, pixels // dots)
    enlarged = dots * factor
    result = []
    for i in range(pixels):
        if not smoothed:
            under = (2 * i + 1) * enlarged // (2 * pixels)
            result.append((under // factor, under // factor, 0))
            continue
        position = min(max((i + 0.5) * enlarged / pixels - 0.5, 0.0), enlarged - 1.0)
        first = int(position)
        second = min(first + 1, enlarged - 1)
        fraction = (position - first) * 256
        weight = int(fraction) + (1 if fraction - int(fraction) >= 0.5 else 0)
        if first // factor == second // factor:
            weight = 0
        if weight == 256:
            first, weight = second, 0
        result.append((first // factor, second // factor, weight))
    return result


def blend(a, b, weight):
    return (a * (256 - weight) + b * weight + 128) >> 8


def window_scaled(image, size, smoothed):
    """The screen at `size` as the recorder scales it: across, then down."""
    dots = numpy.asarray(image.convert("RGB"), dtype=numpy.int64)
    columns = numpy.array(taps(image.size[0], size[0], smoothed))
    rows = numpy.array(taps(image.size[1], size[1], smoothed))
    weight = columns[:, 2][None, :, None]
    across = blend(dots[:, columns[:, 0]], dots[:, columns[:, 1]], weight)
    weight = rows[:, 2][:, None, None]
    down = blend(across[rows[:, 0]], across[rows[:, 1]], weight)
    return Image.fromarray(down.astype(numpy.uint8), "RGB")


def recorded(screen, size):
    smoothed = window_scaled(screen, size, True)
    if smoothed.getcolors(256) is None:  # more than 256 colours
        return window_scaled(screen, size, False)
    return smoothed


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

    size = frames[0][2].size
    if size[0] * 3 != size[1] * 4 or size not in ((720, 540), (640, 480)):
        failures.append(f"the frames are {size[0]}x{size[1]}, not 720x540 or 640x480")
    screen = recorded(Image.open(f"{dump}/screen.png"), size)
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
        left, top, right, bottom = TITLE_AREA
        title_rows = [i for i, (first, second, _) in enumerate(taps(400, size[1], True))
                      if top <= first and second < bottom]
        title_columns = [i for i, (first, second, _) in enumerate(taps(720, size[0], True))
                         if left <= first and second < right]
        for number, (start, _, image) in enumerate(frames):
            if logo_ms is None or start >= logo_ms - ROUNDING_MS:
                break
            pixels = numpy.asarray(image)[numpy.ix_(title_rows, title_columns)]
            shown = {tuple(int(v) for v in p) for p in pixels.reshape(-1, 3)} - {(0, 0, 0)}
            # Where a stroke is two dots high the title's colour shows alone;
            # at its edges, blended with the black around it.
            colour = max(shown, key=sum, default=None)
            blends = {tuple(blend(0, v, w) for v in colour) for w in range(257)} if colour else set()
            allowed = colours_between(timeline, start - ROUNDING_MS, start + ROUNDING_MS)
            if colour is not None and (colour not in allowed or not shown <= blends):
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
