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
button_tiny.bmp: narrower still, for the wave editor's rows of eight.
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


def title_strip(x, y):
    if y >= 30:
        return (90, 140, 220)
    shade = 40 + (y * 40) // 30
    return (shade // 3, shade // 2, shade + 20)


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


def button_face(width):
    def pixel(x, y):
        if x in (0, width - 1) or y in (0, 19):
            return (20, 30, 50)
        lift = 30 - y
        return (120 + lift, 150 + lift, 190 + lift)
    return pixel


button = button_face(96)


def tab_face(lit):
    """A 120 x 18 tab: a rim, and a face lighter when lit."""

    def pixel(x, y):
        if x in (0, 119) or y in (0, 17):
            return (20, 30, 50)
        lift = 20 - y
        return (170 + lift, 200 + lift, 150 + lift) if lit else (100 + lift, 120 + lift, 140 + lift)

    return pixel


def splitter(x, y):
    """6 x 160: a dark rim round a lighter middle, with grip dots every 8 rows."""
    if x in (0, 5):
        return (20, 30, 50)
    if x in (2, 3) and y % 8 == 4:
        return (20, 30, 50)
    return (110, 140, 120)


def key_face(top, bottom, rim, width=80):
    """A transport button face: a vertical gradient from `top` to `bottom` inside a rim."""

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, 19):
            return rim
        return tuple(t + (b - t) * y // 19 for t, b in zip(top, bottom))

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


def option_face(ticked, width=160):
    """A switch: a check box at the left (ticked or empty), the label's room beside it."""

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, 19):
            return (20, 30, 50)
        if 4 <= x <= 15 and 4 <= y <= 15:
            if x in (4, 15) or y in (4, 15):
                return (20, 30, 50)
            if ticked and 6 <= x <= 13 and 6 <= y <= 13:
                return (40, 120, 60)
            return (240, 245, 255)
        lift = 30 - y
        return (120 + lift, 150 + lift, 190 + lift)

    return pixel


def about(x, y):
    """The about window: a dark blue field with a light border and the note of the start-up."""
    if x < 2 or y < 2 or x > 277 or y > 137:
        return (90, 140, 220)
    if (x - 240) ** 2 + (y - 100) ** 2 <= 100 or (248 <= x <= 250 and 50 <= y <= 100):
        return (200, 210, 240)
    return (24 + y // 8, 32 + y // 8, 60 + y // 6)


def tip(x, y):
    return (250, 240, 200)


def list_tile(x, y):
    if y % 16 == 0:
        return (26, 36, 64)
    return (14, 20, 40)


def dialog(x, y):
    if x < 2 or y < 2 or x > 317 or y > 97:
        return (90, 140, 220)
    return (24, 32, 60)


def frame(x, y):
    if x < 3 or y < 3 or x > 346 or y > 126:
        return (90, 140, 220)
    return (40, 56, 100)


def scroll_part(kind):
    """The pieces of a 12 pixel wide vertical scroll bar."""

    def pixel(x, y):
        if kind == "track":
            return (20, 28, 52)
        if kind in ("up", "down"):
            tip = y if kind == "up" else 11 - y
            if abs(x - 6) <= tip // 2 and 2 <= tip <= 9:
                return (220, 230, 250)
            return (60, 80, 130)
        if kind == "bar":
            return (110, 150, 210) if 1 <= x <= 10 else (20, 28, 52)
        return (150, 180, 230) if 1 <= x <= 10 else (20, 28, 52)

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
    write_bmp(os.path.join(folder, "background.bmp"), 32, 32, background)
    write_bmp(os.path.join(folder, "titlestrip.bmp"), 4, 33, title_strip)
    write_bmp(os.path.join(folder, "startup.bmp"), 240, 120, startup)
    write_bmp(os.path.join(folder, "panel.bmp"), 64, 64, panel)
    write_bmp(os.path.join(folder, "button.bmp"), 96, 20, button)
    write_bmp(os.path.join(folder, "button_small.bmp"), 64, 20, button_face(64))
    write_bmp(os.path.join(folder, "button_tiny.bmp"), 55, 20, button_face(55))
    write_bmp(os.path.join(folder, "tab.bmp"), 120, 18, tab_face(False))
    write_bmp(os.path.join(folder, "tab_on.bmp"), 120, 18, tab_face(True))
    write_bmp(os.path.join(folder, "splitter.bmp"), 6, 160, splitter)
    write_bmp(os.path.join(folder, "panel_gap.bmp"), 96, 20, lambda x, y: panel((x + 8) % 64, (y + 6) % 64))
    # The keys at rest, pressed and under the pointer, in three widths.
    states = {"": ((190, 210, 240), (120, 150, 200), (20, 30, 50)),
              "_down": ((90, 120, 170), (140, 170, 220), (20, 30, 50)),
              "_over": ((220, 235, 255), (150, 180, 230), (60, 90, 150))}
    for kind, width in (("key", 80), ("key_list", 64), ("key_small", 20)):
        for state, colours in states.items():
            write_bmp(os.path.join(folder, kind + state + ".bmp"), width, 20, key_face(*colours, width))
    write_bmp(os.path.join(folder, "position.bmp"), 232, 16 * 41,
              slider_strip(232, 16, 41, (90, 140, 220), (20, 28, 52)))
    write_bmp(os.path.join(folder, "volume.bmp"), 104, 16 * 21,
              slider_strip(104, 16, 21, (140, 220, 150), (20, 28, 52), wedge=True))
    write_bmp(os.path.join(folder, "list.bmp"), 32, 32, list_tile)
    write_bmp(os.path.join(folder, "tip.bmp"), 8, 8, tip)
    write_bmp(os.path.join(folder, "orvix.bmp"), 32, 32, program_icon)
    write_bmp(os.path.join(folder, "dialog.bmp"), 320, 100, dialog)
    write_bmp(os.path.join(folder, "option.bmp"), 160, 20, option_face(False))
    write_bmp(os.path.join(folder, "option_on.bmp"), 160, 20, option_face(True))
    write_bmp(os.path.join(folder, "about.bmp"), 280, 140, about)
    write_bmp(os.path.join(folder, "frame.bmp"), 350, 130, frame)
    for kind, size in (("track", 12), ("up", 12), ("down", 12), ("bar", 4), ("end", 2)):
        write_bmp(os.path.join(folder, "scroll_%s.bmp" % kind), 12, size, scroll_part(kind))
    for kind in ("folder", "folder_open", "drive", "cdrom", "network", "plus", "minus", "mp3", "wav", "cdda",
                 "file", "checked", "unchecked"):
        write_bmp(os.path.join(folder, "icon_%s.bmp" % kind), 16, 12, icon(kind))
    # The playlist's songs that cross-fade.
    for kind in ("mp3_fade", "wav_fade"):
        write_bmp(os.path.join(folder, "icon_%s.bmp" % kind), 16, 12, icon(kind))


if __name__ == "__main__":
    main()
