#!/usr/bin/env python3
"""Draws the splash sheet of the sample data set: three cards of our own, made here pixel by pixel
(zlib and plistlib only, so the output is the same bytes on every run).

    make-splash-art.py <Resources folder>

writes splash_consoles.png and splash_consoles.plist (a sheet of format 2) twice: into "hd/" at
single resolution and into "hd2x/" drawn at twice the size, for the game's content scale 1 and 2.
The frames are
  tarnwick.png         the maker's card: amber, "TARNWICK"
  splash-ostrand.png   the edition's card: teal, "OSTRAND" above and "EDITION" below a clear middle
  splash-QUILLOW.png   the title card: plum, "QUILLOW"
Each card keeps its middle free of lettering, so its own colour shows at the centre.
"""
import pathlib
import sys

from sheet import write_sheet

# 5 x 7 capitals, one string of five columns per row.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
}


def card(w, h, fill, ink, lines, scale_factor=1):
    """A card of one colour with a lighter border and rows of lettering at given heights; sizes are
    given at single resolution and drawn scale_factor times as large."""
    w, h = w * scale_factor, h * scale_factor
    px = bytearray(w * h * 4)
    border = bytes(tuple(min(255, c + 70) for c in fill) + (255,))
    edge = 6 * scale_factor
    for y in range(h):
        if min(y, h - 1 - y) < edge:
            line = border * w
        else:
            line = border * edge + bytes(fill + (255,)) * (w - 2 * edge) + border * edge
        px[y * w * 4:(y + 1) * w * 4] = line
    for text, top, scale in lines:
        top, scale = top * scale_factor, scale * scale_factor
        width = len(text) * 6 * scale - scale
        left = (w - width) // 2
        for n, letter in enumerate(text):
            for row, bits in enumerate(GLYPHS[letter]):
                for col, bit in enumerate(bits):
                    if bit != "1":
                        continue
                    for dy in range(scale):
                        x = left + (n * 6 + col) * scale
                        y = top + row * scale + dy
                        i = (y * w + x) * 4
                        px[i:i + 4 * scale] = bytes(ink + (255,)) * scale
    return px


def write_splash(folder, scale_factor):
    w, h = 480, 240
    cards = [
        ("tarnwick.png", card(w, h, (196, 128, 36), (255, 244, 214), [("TARNWICK", 28, 8)], scale_factor)),
        ("splash-ostrand.png", card(w, h, (28, 132, 144), (226, 250, 250),
                                    [("OSTRAND", 24, 8), ("EDITION", 166, 6)], scale_factor)),
        ("splash-QUILLOW.png", card(w, h, (88, 44, 110), (250, 226, 120), [("QUILLOW", 28, 9)], scale_factor)),
    ]
    w, h = w * scale_factor, h * scale_factor
    # One column, a pixel of space around each card.
    page_w, page_h = 512 * scale_factor, 1024 * scale_factor
    page = bytearray(page_w * page_h * 4)
    placed = []
    y = 1
    for name, pixels in cards:
        for row in range(h):
            start = ((y + row) * page_w + 1) * 4
            page[start:start + w * 4] = pixels[row * w * 4:(row + 1) * w * 4]
        placed.append((name, 1, y, w, h))
        y += h + 1
    write_sheet(folder, "splash_consoles", page_w, page_h, page, placed)


def main():
    root = pathlib.Path(sys.argv[1])
    write_splash(root / "hd", 1)
    write_splash(root / "hd2x", 2)


if __name__ == "__main__":
    main()
