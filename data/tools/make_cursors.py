#!/usr/bin/env python3
"""Writes the default skin's mouse cursors as Windows cursor files (standard library only).

    python3 data/tools/make_cursors.py [output folder]

move.cur: over the main window's title strip, a white four-way arrow with a black rim,
          32 x 32, 32 bits with alpha, hotspot in the centre (16, 16).
seek.ani: over the song position slider, a white arrow pointing down at the spot a click
          jumps to, with an orange band running down its shaft; 32 x 32, 24 bits with an AND
          mask, hotspot at the tip (16, 30); four frames shown forth and back, 8/60 s each.
"""
import os
import struct
import sys

SIZE = 32
WHITE, BLACK, ORANGE = (255, 255, 255), (0, 0, 0), (255, 140, 0)


def outlined(inside, x, y):
    """White inside the shape, black on the pixels around it, None (see-through) elsewhere."""
    if inside(x, y):
        return WHITE
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        if inside(x + dx, y + dy):
            return BLACK
    return None


def image(pixel, bits):
    """A 32-bit BMP image with alpha, or a 24-bit one, and its AND mask, rows bottom-up; in a
    24-bit image the mask alone makes pixels see-through."""
    width = bits // 8
    colours, mask = bytearray(), bytearray()
    for y in range(SIZE - 1, -1, -1):
        row_mask = 0
        for x in range(SIZE):
            c = pixel(x, y)
            if c is None:
                colours += bytes(width)
                row_mask |= 1 << (31 - x)
            else:
                colours += bytes((c[2], c[1], c[0], 255)[:width])
        mask += struct.pack(">I", row_mask)
    return info(bits, len(colours) + len(mask)) + colours + mask


def info(bits, size):
    # Height counts the colour rows and the mask rows.
    return struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, bits, 0, size, 0, 0, 0, 0)


def cursor_file(image, hot_x, hot_y):
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def move_arrow(x, y):
    c = 16
    if abs(x - c) <= 1 and 4 <= y <= 28 or abs(y - c) <= 1 and 4 <= x <= 28:
        return True
    # Four heads, each a triangle 6 pixels deep from its tip at 1 pixel off the border.
    for along, across in ((y, x), (SIZE - 1 - y, x), (x, y), (SIZE - 1 - x, y)):
        if 2 <= along <= 7 and abs(across - c) <= along - 2:
            return True
    return False


def seek_arrow(x, y):
    if abs(x - 16) <= 2 and 2 <= y <= 20:
        return True
    return 20 < y <= 30 and abs(x - 16) <= 30 - y


def seek_frame(step):
    band = 5 + 4 * step

    def pixel(x, y):
        c = outlined(seek_arrow, x, y)
        if c == WHITE and band <= y < band + 3:
            return ORANGE
        return c

    return pixel


def chunk(name, data):
    out = name + struct.pack("<I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def animated_cursor(frames, sequence, jiffies):
    header = struct.pack("<9I", 36, len(frames), len(sequence), SIZE, SIZE, 24, 1, jiffies, 3)
    icons = b"".join(chunk(b"icon", f) for f in frames)
    body = (b"ACON" + chunk(b"anih", header) + chunk(b"rate", struct.pack("<%dI" % len(sequence), *[jiffies] * len(sequence)))
            + chunk(b"seq ", struct.pack("<%dI" % len(sequence), *sequence)) + chunk(b"LIST", b"fram" + icons))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    with open(os.path.join(folder, "move.cur"), "wb") as out:
        out.write(cursor_file(image(lambda x, y: outlined(move_arrow, x, y), 32), 16, 16))
    frames = [cursor_file(image(seek_frame(step), 24), 16, 30) for step in range(4)]
    with open(os.path.join(folder, "seek.ani"), "wb") as out:
        out.write(animated_cursor(frames, [0, 1, 2, 3, 2, 1], 8))


if __name__ == "__main__":
    main()
