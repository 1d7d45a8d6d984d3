#!/usr/bin/env python3
"""Writes the default skin's pictures as 24-bit BMP files (standard library only).

    python3 data/tools/make_bitmaps.py [output folder]

background.bmp: the main window's backdrop tile, dark blue with faint diagonal lines; it tiles
                without a seam at any window size.
titlestrip.bmp: the title strip, a slice of a darker gradient over a light band, repeated
                across the window's width.
startup.bmp:    the start-up picture, a warm gradient with a simple note shape.
panel.bmp:      the explorer window's backdrop tile, a muted green grid.
button.bmp:     a push-button face for labelled Bitmap controls, light with a dark rim.
tab.bmp, tab_on.bmp: the browser's tabs, at rest (muted) and lit.
splitter.bmp:   the grip between the browser's tree and list.
panel_gap.bmp:  the explorer window's backdrop where a button stands at (8, 6), to cover it.
button_small.bmp: the same face, narrower, for rows of many buttons.
button_small_on.bmp: that face pressed in (darker), for switches that stay on.
button_tiny.bmp: narrower still, for the wave editor's rows of eight; button_tiny_on.bmp, that
                face pressed in, for the editor's switch that stays on.
key*.bmp:       the transport buttons' faces at rest, pressed and under the pointer;
                key_list*.bmp, narrower, for the playlist's buttons; key_small*.bmp, square,
                for the window's minimise and close buttons.
position.bmp:   the song position slider, a strip of frames filling from the left.
volume.bmp:     the volume slider, a strip of frames of a rising wedge.
list.bmp:       the tile behind the list views.
dialog.bmp:     the progress dialog's backdrop.
frame.bmp:      the frame around the dialogs, 15 pixels wider on each side than their content.
scroll_*.bmp:   the parts of a vertical scroll bar: track, arrows, bar and its two ends.
orvix.bmp:      the program's icon on the desktop, a light note on a blue disc.
option*.bmp:    an option's face, a check box with room for its label, empty and ticked.
about.bmp:      the about window's picture.
tip.bmp:        the quick tip's backdrop tile, a pale cream.
icon_*.bmp:     the list views' row icons (folder, drive, CD, song kinds, plus and minus, check
                boxes ticked and empty); icon_*_fade.bmp, the song kinds with a fade wedge.
"""
import os
import struct
import sys

# The skin's pixels per design unit: its controls were laid out on a grid of 480 x 270 and are
# drawn 5/3 as large (an 800 x 450 window at rest). Tiles and row icons keep their size.
SCALE = 5 / 3


def scaled(n):
    return round(n * SCALE)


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
    if (x + y) % 8 == 0:
        return (26, 40, 98)
    return (22, 34, 84)


def title_strip(height):
    """A darker gradient over a light band three pixels high at the bottom."""
    band = height - 3

    def pixel(x, y):
        if y >= band:
            return (90, 140, 220)
        shade = 40 + (y * 40) // band
        return (shade // 3, shade // 2, shade + 20)

    return pixel


def startup(x, y):
    # Drawn on the 240 x 120 design grid.
    x, y = x / SCALE, y / SCALE
    r = 200 + int(x * 55) // 240
    g = 120 + int(y * 80) // 120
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


def button_face(width, height):
    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return (20, 30, 50)
        lift = 30 - y * 20 // height
        return (120 + lift, 150 + lift, 190 + lift)
    return pixel


def tab_face(lit, width, height):
    """A tab: a rim, and a face lighter when lit."""

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return (20, 30, 50)
        lift = 20 - y * 18 // height
        return (170 + lift, 200 + lift, 150 + lift) if lit else (100 + lift, 120 + lift, 140 + lift)

    return pixel


def splitter(width):
    """A dark rim round a lighter middle, with grip dots every 8 rows."""

    def pixel(x, y):
        if x in (0, width - 1):
            return (20, 30, 50)
        if abs(2 * x - (width - 1)) <= 1 and y % 8 == 4:
            return (20, 30, 50)
        return (110, 140, 120)

    return pixel


def key_face(top, bottom, rim, width, height):
    """A transport button face: a vertical gradient from `top` to `bottom` inside a rim."""

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return rim
        return tuple(t + (b - t) * y // (height - 1) for t, b in zip(top, bottom))

    return pixel


def slider_strip(width, height, frames, fill, empty, wedge=False):
    """Frame k of `frames` (stacked top to bottom) shows k / (frames - 1) of the width filled."""

    def pixel(x, y):
        frame, row = divmod(y, height)
        edge = (width - 2) * frame // (frames - 1)
        if wedge and row < height - 1 - (height - 2) * x // width:
            return (16, 22, 40)
        if row in (0, height - 1) or x in (0, width - 1):
            return (90, 140, 220)
        return fill if x <= edge else empty

    return pixel


def option_face(ticked, width, height):
    """A switch: a check box at the left (ticked or empty), the label's room beside it."""
    box = height - 8

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return (20, 30, 50)
        if 4 <= x < 4 + box and 4 <= y < 4 + box:
            if x in (4, 3 + box) or y in (4, 3 + box):
                return (20, 30, 50)
            if ticked and 7 <= x < box and 7 <= y < box:
                return (40, 120, 60)
            return (240, 245, 255)
        lift = 30 - y * 20 // height
        return (120 + lift, 150 + lift, 190 + lift)

    return pixel


def about(width, height):
    """The about window: a dark blue field with a light border and the note of the start-up."""

    def pixel(x, y):
        if x < 2 or y < 2 or x > width - 3 or y > height - 3:
            return (90, 140, 220)
        u, v = x / SCALE, y / SCALE
        if (u - 240) ** 2 + (v - 100) ** 2 <= 100 or (248 <= u <= 250 and 50 <= v <= 100):
            return (200, 210, 240)
        return (24 + int(v) // 8, 32 + int(v) // 8, 60 + int(v) // 6)

    return pixel


def tip(x, y):
    return (250, 240, 200)


def list_tile(x, y):
    if y % 16 == 0:
        return (26, 36, 64)
    return (14, 20, 40)


def bordered(width, height, rim, colour):
    """A field of `colour` inside a light border `rim` pixels wide."""

    def pixel(x, y):
        if x < rim or y < rim or x >= width - rim or y >= height - rim:
            return (90, 140, 220)
        return colour

    return pixel


def scroll_part(kind, width):
    """The pieces of a vertical scroll bar `width` pixels wide."""
    middle = width // 2

    def pixel(x, y):
        if kind == "track":
            return (20, 28, 52)
        if kind in ("up", "down"):
            tip = y if kind == "up" else width - 1 - y
            if abs(x - middle) <= tip // 2 and 3 <= tip <= width - 4:
                return (220, 230, 250)
            return (60, 80, 130)
        if kind == "bar":
            return (110, 150, 210) if 1 <= x <= width - 2 else (20, 28, 52)
        return (150, 180, 230) if 1 <= x <= width - 2 else (20, 28, 52)

    return pixel


def icon(kind):
    """16 x 12 row icons, drawn from a few simple shapes."""
    back = (14, 20, 40)

    def pixel(x, y):
        if kind in ("folder", "folder_open"):
            colour = (230, 190, 80) if kind == "folder" else (250, 215, 120)
            if (y == 2 and 1 <= x <= 6) or (3 <= y <= 10 and 1 <= x <= 14):
                return colour
        elif kind in ("drive", "cdrom", "network"):
            if kind == "cdrom" and (x - 8) ** 2 + (y - 6) ** 2 <= 25:
                return (200, 200, 220) if (x - 8) ** 2 + (y - 6) ** 2 > 2 else back
            if kind != "cdrom" and 3 <= y <= 9 and 1 <= x <= 14:
                return (170, 170, 180) if kind == "drive" else (120, 200, 140)
        elif kind in ("checked", "unchecked"):
            if x in (3, 12) and 1 <= y <= 10 or y in (1, 10) and 3 <= x <= 12:
                return (150, 180, 230)
            # A tick: a short stroke down and a long one up.
            if kind == "checked" and (5 <= x <= 7 and y == x or 7 <= x <= 10 and y == 14 - x):
                return (140, 230, 150)
        elif kind in ("plus", "minus"):
            if x in (3, 11) and 2 <= y <= 10 or y in (2, 10) and 3 <= x <= 11:
                return (150, 180, 230)
            if y == 6 and 5 <= x <= 9 or kind == "plus" and x == 7 and 4 <= y <= 8:
                return (220, 230, 250)
        else:
            song = kind[:-len("_fade")] if kind.endswith("_fade") else kind
            colour = {"mp3": (120, 200, 250), "wav": (140, 230, 150), "cdda": (230, 160, 230)}.get(song, (200, 200, 200))
            # A note: a head and a stem.
            if (x - 6) ** 2 + (y - 8) ** 2 <= 5 or (x == 8 and 1 <= y <= 8) or (y == 1 and 8 <= x <= 11):
                return colour
            # A song that cross-fades into the next: a rising wedge beside the note.
            if kind.endswith("_fade") and 12 <= x <= 15 and 46 - 3 * x <= y <= 10:
                return (250, 200, 90)
        return back

    return pixel


def program_icon(x, y):
    """32 x 32: a note on a blue disc; the corners dark."""
    if (x - 10) ** 2 + (y - 22) ** 2 <= 16 or (13 <= x <= 14 and 6 <= y <= 22) or (6 <= y <= 8 and 13 <= x <= 22):
        return (240, 245, 255)
    if (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 15.5 ** 2:
        return (50, 90, 170)
    return (14, 20, 40)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")

    def write(name, width, height, pixel):
        write_bmp(os.path.join(folder, name), width, height, pixel)

    face = scaled(20)  # the height of every button and key
    write("background.bmp", 32, 32, background)
    write("titlestrip.bmp", 4, scaled(33), title_strip(scaled(33)))
    write("startup.bmp", scaled(240), scaled(120), startup)
    write("panel.bmp", 64, 64, panel)
    write("button.bmp", scaled(96), face, button_face(scaled(96), face))
    write("button_small.bmp", scaled(64), face, button_face(scaled(64), face))
    pressed = button_face(scaled(64), face)
    write("button_small_on.bmp", scaled(64), face, lambda x, y: tuple(int(c * 0.6) for c in pressed(x, y)))
    tiny = button_face(scaled(55), face)
    write("button_tiny.bmp", scaled(55), face, tiny)
    write("button_tiny_on.bmp", scaled(55), face, lambda x, y: tuple(int(c * 0.6) for c in tiny(x, y)))
    write("tab.bmp", scaled(120), scaled(18), tab_face(False, scaled(120), scaled(18)))
    write("tab_on.bmp", scaled(120), scaled(18), tab_face(True, scaled(120), scaled(18)))
    write("splitter.bmp", scaled(6), scaled(160), splitter(scaled(6)))
    # The backdrop where a button stands at (8, 6), to cover it.
    gap_x, gap_y = scaled(8), scaled(6)
    write("panel_gap.bmp", scaled(96), face, lambda x, y: panel((x + gap_x) % 64, (y + gap_y) % 64))
    # The keys at rest, pressed and under the pointer, in three widths.
    states = {"": ((190, 210, 240), (120, 150, 200), (20, 30, 50)),
              "_down": ((90, 120, 170), (140, 170, 220), (20, 30, 50)),
              "_over": ((220, 235, 255), (150, 180, 230), (60, 90, 150))}
    for kind, width in (("key", scaled(80)), ("key_list", scaled(64)), ("key_small", face)):
        for state, colours in states.items():
            write(kind + state + ".bmp", width, face, key_face(*colours, width, face))
    slider = scaled(16)
    write("position.bmp", scaled(232), slider * 41,
          slider_strip(scaled(232), slider, 41, (90, 140, 220), (20, 28, 52)))
    write("volume.bmp", scaled(104), slider * 21,
          slider_strip(scaled(104), slider, 21, (140, 220, 150), (20, 28, 52), wedge=True))
    write("list.bmp", 32, 32, list_tile)
    write("tip.bmp", 8, 8, tip)
    write("orvix.bmp", 32, 32, program_icon)
    write("dialog.bmp", scaled(320), scaled(100), bordered(scaled(320), scaled(100), 2, (24, 32, 60)))
    write("option.bmp", scaled(160), face, option_face(False, scaled(160), face))
    write("option_on.bmp", scaled(160), face, option_face(True, scaled(160), face))
    write("about.bmp", scaled(280), scaled(140), about(scaled(280), scaled(140)))
    # The frame around the dialogs: its rim, then its content's margin on each side.
    frame_width, frame_height = scaled(320) + 30, scaled(100) + 30
    write("frame.bmp", frame_width, frame_height, bordered(frame_width, frame_height, 3, (40, 56, 100)))
    bar = scaled(12)
    for kind, size in (("track", bar), ("up", bar), ("down", bar), ("bar", 4), ("end", 2)):
        write("scroll_%s.bmp" % kind, bar, size, scroll_part(kind, bar))
    for kind in ("folder", "folder_open", "drive", "cdrom", "network", "plus", "minus", "mp3", "wav", "cdda",
                 "file", "checked", "unchecked"):
        write("icon_%s.bmp" % kind, 16, 12, icon(kind))
    # The playlist's songs that cross-fade.
    for kind in ("mp3_fade", "wav_fade"):
        write("icon_%s.bmp" % kind, 16, 12, icon(kind))


if __name__ == "__main__":
    main()
