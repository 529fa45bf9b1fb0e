#!/usr/bin/python3
"""How close the picture without graphics comes to its source, in xterm.

    bench/terminal/blocks_in_xterm.py [BUILD_DIR]      (default: build)

For each sample picture, at 80x25 and 160x50 cells, in 24-bit colour and in
256 colours: the viewer (PC_TERMINAL_GRAPHICS=blocks) and chafa (its default
symbols, as a yardstick) each draw the picture in an xterm of their own
(its default bitmap font) under an Xvfb of its own; the screenshot of the
cells the picture covers is compared with the source picture (4:3) scaled
to the same pixels by area: PSNR (dB, over red, green and blue) and SSIM
(of the luma, 11x11 Gaussian window). Bytes: what the terminal received for
the picture (xterm's log): the viewer's frame that draws it, chafa's whole
output. Prints a line a run, then the means.

Needs Xvfb, xterm, xdotool, ImageMagick's import, chafa and python3-numpy,
python3-pil (scripts/install-packages).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image

SAMPLES = ["plasma", "mandel", "palette", "rainbow"]
SIZES = [(80, 25), (160, 50)]
COLOURS = [("24bit", "full"), ("256", "256")]
ERASE_DISPLAY = b"\x1b[2J"
FRAME_START = b"\x1b[?2026h"  # synchronized output, around each frame
FRAME_END = b"\x1b[?2026l"


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    display = ":" + number
    for _ in range(50):  # until it takes clients
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            break
        time.sleep(0.1)
    return server, display


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def in_xterm(display, work, columns, rows, command, ready):
    """Runs `command` in an xterm of `columns` x `rows`; once ready() and
    nothing more has come for a second and a half, the screenshot of its
    window, the cell size and what the terminal received."""
    log = os.path.join(work, "xterm.log")
    if os.path.exists(log):
        os.remove(log)
    size_file = os.path.join(work, "size.txt")
    if os.path.exists(size_file):
        os.remove(size_file)
    script = ("/usr/bin/python3 -c 'import fcntl, termios, struct; "
              "print(*struct.unpack(\"HHHH\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' > size.txt; "
              + command + "; sleep 600")
    environment = dict(os.environ, DISPLAY=display)
    xterm = subprocess.Popen(["xterm", "-b", "0", "-bg", "#102030", "-geometry", f"{columns}x{rows}+0+0",
                              "-l", "-lf", log, "-e", "sh", "-c", script], cwd=work, env=environment)
    try:
        for _ in range(100):
            if os.path.exists(size_file) and os.path.getsize(size_file) > 0:
                break
            time.sleep(0.1)
        _, _, pixel_width, pixel_height = (int(v) for v in open(size_file).read().split())
        # Settled: what the terminal received has stopped growing.
        last, steady, waited = -1, 0, 0
        while steady < 6:
            waited += 1
            if waited > 240:
                raise RuntimeError(f"nothing settled in a minute: {command}")
            time.sleep(0.25)
            now = os.path.getsize(log) if os.path.exists(log) else 0
            steady = steady + 1 if now == last and now > 0 and ready() else 0
            last = now
        window = subprocess.run(["xdotool", "search", "--pid", str(xterm.pid)], env=environment,
                                capture_output=True, text=True).stdout.split()[0]
        shot = os.path.join(work, "shot.png")
        subprocess.run(["import", "-window", window, shot], env=environment, check=True)
        screen = Image.open(shot).convert("RGB")
        with open(log, "rb") as received:
            data = received.read()
    finally:
        stop(xterm)
    return screen, (pixel_width // columns, pixel_height // rows), data


def source_picture(name):
    return Image.open(os.path.join("samples", name + ".pcx")).convert("RGB")


def luma(pixels):
    return pixels @ numpy.array([0.299, 0.587, 0.114])


def gaussian(image):
    radius, sigma = 5, 1.5
    kernel = numpy.exp(-(numpy.arange(-radius, radius + 1) ** 2) / (2 * sigma * sigma))
    kernel /= kernel.sum()
    image = numpy.apply_along_axis(lambda line: numpy.convolve(line, kernel, mode="valid"), 0, image)
    return numpy.apply_along_axis(lambda line: numpy.convolve(line, kernel, mode="valid"), 1, image)


def ssim(a, b):
    a, b = luma(a), luma(b)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mean_a, mean_b = gaussian(a), gaussian(b)
    var_a = gaussian(a * a) - mean_a ** 2
    var_b = gaussian(b * b) - mean_b ** 2
    covariance = gaussian(a * b) - mean_a * mean_b
    value = ((2 * mean_a * mean_b + c1) * (2 * covariance + c2)) / (
        (mean_a ** 2 + mean_b ** 2 + c1) * (var_a + var_b + c2))
    return float(value.mean())


def compare(screen, source, box):
    """PSNR and SSIM of the screenshot's `box` against the source scaled to it."""
    shown = numpy.asarray(screen.crop(box), dtype=numpy.float64)
    wanted = numpy.asarray(source.resize((box[2] - box[0], box[3] - box[1]), Image.BOX), dtype=numpy.float64)
    mse = float(((shown - wanted) ** 2).mean())
    psnr = 10 * numpy.log10(255 * 255 / mse) if mse > 0 else float("inf")
    return psnr, ssim(shown, wanted)


def viewer_run(display, work, viewer, name, columns, rows, colours):
    # On the virtual clock: the introduction passes at once, the path is
    # typed, the picture drawn, and with no key to come the run ends, leaving
    # it on the screen.
    command = (f"PC_DISPLAY=terminal PC_CLOCK=virtual PC_TERMINAL_GRAPHICS=blocks PC_TERMINAL_COLOURS={colours} "
               f"PC_KEYS='samples/{name}.pcx{{enter}}' {viewer} > /dev/null 2>&1")
    screen, (cell_width, cell_height), data = in_xterm(display, work, columns, rows, command, lambda: True)
    # The picture's cells, as the front end fits them (block_picture.h).
    aspect = cell_height / cell_width
    high = max(1, min(rows, int(columns * 3 / (4 * aspect))))
    wide = min(max(int(4 / 3 * high * aspect + 0.5), 1), columns)
    left, top = (columns - wide) // 2, (rows - high) // 2
    box = (left * cell_width, top * cell_height, (left + wide) * cell_width, (top + high) * cell_height)
    # The picture's frame: the synchronized update that erases the screen last.
    erase = data.rfind(ERASE_DISPLAY)
    picture_bytes = data.find(FRAME_END, erase) + len(FRAME_END) - data.rfind(FRAME_START, 0, erase)
    return screen, box, picture_bytes, (cell_width, cell_height)


def chafa_run(display, work, name, columns, rows, colours, cell):
    # The source in its 4:3 shape (each dot 4x4.8 pixels, nearest), for chafa to scale down.
    stretched = os.path.join(work, name + ".png")
    source_picture(name).resize((1280, 960), Image.NEAREST).save(stretched)
    cell_width, cell_height = cell
    command = ["chafa", "--format", "symbols", "--colors", colours, "--size", f"{columns}x{rows - 1}",
               "--font-ratio", f"{cell_width}/{cell_height}", stretched]
    output = subprocess.run(command, capture_output=True, check=True).stdout
    with open(os.path.join(work, "chafa.out"), "wb") as out:
        out.write(output)
    screen, _, _ = in_xterm(display, work, columns, rows, "printf '\\033[H'; cat chafa.out", lambda: True)
    lines = [line for line in output.split(b"\n") if line]
    plain = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", lines[0]).decode("utf-8")
    box = (0, 0, len(plain) * cell_width, len(lines) * cell_height)
    return screen, box, len(output)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    viewer = os.path.abspath(os.path.join(build, "viewer"))
    work = tempfile.mkdtemp(prefix="pc_bench_blocks_")
    os.symlink(os.path.abspath("samples"), os.path.join(work, "samples"))
    server, display = start_xvfb()
    results = {}
    try:
        for columns, rows in SIZES:
            for ours, theirs in COLOURS:
                for name in SAMPLES:
                    source = source_picture(name)
                    for tool in ("viewer", "chafa"):
                        if tool == "viewer":
                            screen, box, sent, cell = viewer_run(display, work, viewer, name, columns, rows,
                                                                 ours)
                        else:
                            screen, box, sent = chafa_run(display, work, name, columns, rows, theirs, cell)
                        psnr, similarity = compare(screen, source, box)
                        results.setdefault((columns, rows, ours, tool), []).append((psnr, similarity, sent))
                        print(f"{columns}x{rows} {ours:>5} {name:<8} {tool:<6} PSNR {psnr:6.2f} dB  "
                              f"SSIM {similarity:.4f}  {sent:7d} bytes  "
                              f"({box[2] - box[0]}x{box[3] - box[1]} pixels)", flush=True)
    finally:
        stop(server)
        shutil.rmtree(work)
    print("\nmeans of the four samples:")
    for (columns, rows, ours, tool), runs in results.items():
        psnr, similarity, sent = (sum(values) / len(values) for values in zip(*runs))
        print(f"{columns}x{rows} {ours:>5} {tool:<6} PSNR {psnr:6.2f} dB  SSIM {similarity:.4f}  "
              f"{sent:9.0f} bytes")


if __name__ == "__main__":
    main()
