#!/usr/bin/python3
"""Finds the console's caret in a screenshot: a solid black block one
character cell in size (text glyphs always leave white inside their cell).

    find_caret.py SHOT.png

Prints the block's x, y, width and height and exits 0; exits 1 when the
screen holds no such block, 2 when it holds more than one (a caret left
standing where it was).
"""
import os
import subprocess
import sys

MIN_W, MAX_W = 5, 24   # a fixed-pitch cell, from small to large fonts
MIN_H, MAX_H = 10, 48
BLACK = 40


def gray_image(path):
    # ImageMagick in the C locale: some locales change how it reads names.
    env = dict(os.environ, LC_ALL="C")
    pgm = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                         check=True, stdout=subprocess.PIPE, env=env).stdout
    # P5 header: magic, width, height, maximum, each ended by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while pgm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not pgm[pos:pos + 1].isspace():
            pos += 1
        fields.append(pgm[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, pgm[pos:pos + width * height]


def black_runs(row):
    """(start, end) of every run of black pixels in one row."""
    runs, x, n = [], 0, len(row)
    while x < n:
        if row[x] < BLACK:
            start = x
            while x < n and row[x] < BLACK:
                x += 1
            runs.append((start, x))
        else:
            x += 1
    return runs


def find(width, height, pixels):
    """Every block on the screen, top to bottom."""
    # Runs of cell width, followed down the rows for as long as the same run
    # repeats exactly.
    blocks = []
    open_runs = {}  # (start, end) -> first row
    for y in range(height + 1):
        row = pixels[y * width:(y + 1) * width] if y < height else b""
        here = {r for r in black_runs(row) if MIN_W <= r[1] - r[0] <= MAX_W}
        for run, top in list(open_runs.items()):
            if run not in here:
                del open_runs[run]
                if MIN_H <= y - top <= MAX_H:
                    blocks.append((run[0], top, run[1] - run[0], y - top))
        for run in here:
            open_runs.setdefault(run, y)
    return blocks


def main():
    found = find(*gray_image(sys.argv[1]))
    if not found:
        print("no caret on the screen")
        return 1
    if len(found) > 1:
        print("%d carets on the screen: %s" % (len(found), ", ".join("x=%d y=%d, %dx%d" % b for b in found)))
        return 2
    print("caret at x=%d y=%d, %dx%d" % found[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
