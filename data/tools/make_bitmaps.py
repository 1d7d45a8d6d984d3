#!/usr/bin/env python3
"""Writes the default skin's pictures as 24-bit BMP files (standard library only).

    python3 data/tools/make_bitmaps.py [output folder]

background.bmp: the main window's backdrop, a dark blue gradient with a lighter band.
startup.bmp:    the start-up picture, a warm gradient with a simple note shape.
panel.bmp:      the explorer window's backdrop tile, a muted green grid.
button.bmp:     a push-button face for labelled Bitmap controls, light with a dark rim.
"""
import os
import struct
import sys


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); rows are stored bottom-up, padded to 4 bytes."""
    row_size = (3 * width + 3) & ~3
    image = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        image += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + image)


def background(x, y):
    band = 30 <= y <= 32
    shade = 40 + (y * 60) // 136
    if band:
        return (90, 140, 220)
    return (shade // 3, shade // 2, shade + (x * 40) // 240)


def startup(x, y):
    r = 200 + (x * 55) // 240
    g = 120 + (y * 80) // 120
    b = 60
    # A note: a round head and a stem.
    if (x - 170) ** 2 + (y - 80) ** 2 <= 144:
        return (30, 30, 30)
    if 180 <= x <= 183 and 30 <= y <= 80:
        return (30, 30, 30)
    return (r, g, b)


def panel(x, y):
    if x % 32 == 0 or y % 32 == 0:
        return (60, 96, 72)
    return (28 + y // 4, 52 + y // 4, 40 + y // 4)


def button(x, y):
    if x in (0, 95) or y in (0, 19):
        return (20, 30, 50)
    lift = 30 - y
    return (120 + lift, 150 + lift, 190 + lift)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    write_bmp(os.path.join(folder, "background.bmp"), 240, 136, background)
    write_bmp(os.path.join(folder, "startup.bmp"), 240, 120, startup)
    write_bmp(os.path.join(folder, "panel.bmp"), 64, 64, panel)
    write_bmp(os.path.join(folder, "button.bmp"), 96, 20, button)


if __name__ == "__main__":
    main()
