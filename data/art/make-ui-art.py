#!/usr/bin/env python3
"""Draws the sample data set's user-interface art: small images of our own, made here pixel by pixel
(zlib and plistlib only, so the output is the same bytes on every run).

    make-ui-art.py <Resources folder>

writes
  ui/demo.png, ui/demo.plist   a sheet (format 2) with panel.png, button.png, button-pressed.png,
                               button-disabled.png, star.png, spinner.png and dot.png, for content
                               scale 1
  hd2x/ui/demo.png, .plist     the same frames drawn at twice the size, for content scale 2, so that
                               a frame covers the same points at either scale
  particle.png                 a soft white dot for particle systems
"""
import itertools
import math
import pathlib
import sys

from sheet import png_bytes, write_sheet


def flat(pixels):
    """RGBA tuples as one run of bytes."""
    return bytes(itertools.chain.from_iterable(pixels))


def clamp(v):
    return max(0, min(255, int(round(v))))


def rounded_box(w, h, radius, fill, border, border_width=2):
    # The rim's and the fill's colours, each plain and in the light band at the top.
    tints = {(colour, shade): (clamp(colour[0] * shade), clamp(colour[1] * shade), clamp(colour[2] * shade))
             for colour in (border, fill) for shade in (1.0, 1.15)}
    out = []
    for y in range(h):
        for x in range(w):
            # How far the pixel lies inside the outline: from the corner arc in the corners, from
            # the nearest edge elsewhere.
            dx = max(radius - x - 0.5, x + 0.5 - (w - radius), 0)
            dy = max(radius - y - 0.5, y + 0.5 - (h - radius), 0)
            if dx and dy:
                inside = radius - math.hypot(dx, dy)
            else:
                inside = min(x + 0.5, w - x - 0.5, y + 0.5, h - y - 0.5)
            alpha = max(0.0, min(1.0, inside + 0.5))
            colour = border if inside < border_width else fill
            # A light band at the top.
            shade = 1.15 if y < h * 0.4 and inside >= border_width else 1.0
            out.append(tints[colour, shade] + (clamp(255 * alpha),))
    return out


def star(size, colour):
    out = []
    c = size / 2
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5 - c, c - (y + 0.5)
            angle = math.atan2(py, px)
            r = math.hypot(px, py)
            # Five points: the radius of the outline swings between inner and outer.
            edge = c * (0.45 + 0.5 * (0.5 + 0.5 * math.cos(5 * (angle - math.pi / 2))) ** 2)
            alpha = max(0.0, min(1.0, edge - r + 0.5))
            out.append(colour + (clamp(255 * alpha),))
    return out


def ring(size, colour, gap_degrees):
    out = []
    c = size / 2
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5 - c, c - (y + 0.5)
            r = math.hypot(px, py)
            angle = (math.degrees(math.atan2(py, px)) + 360) % 360
            inside = min(c - r, r - c * 0.55)
            alpha = max(0.0, min(1.0, inside + 0.5))
            # The arc fades towards its tail and leaves a gap, so that turning shows.
            fade = 0.0 if angle < gap_degrees else (angle - gap_degrees) / (360 - gap_degrees)
            out.append(colour + (clamp(255 * alpha * (0.2 + 0.8 * fade)),))
    return out


def soft_dot(size):
    out = []
    c = size / 2
    for y in range(size):
        for x in range(size):
            r = math.hypot(x + 0.5 - c, y + 0.5 - c) / c
            out.append((255, 255, 255, clamp(255 * max(0.0, 1.0 - r) ** 1.5)))
    return out


def write_demo_sheet(folder, s):
    """The demo sheet with every frame drawn at s pixels a point."""
    frames = [
        ("panel.png", 160 * s, 96 * s, rounded_box(160 * s, 96 * s, 14 * s, (60, 72, 110), (230, 230, 240), 3 * s)),
        ("button.png", 96 * s, 32 * s, rounded_box(96 * s, 32 * s, 10 * s, (70, 150, 90), (20, 60, 30), 2 * s)),
        ("button-pressed.png", 96 * s, 32 * s,
         rounded_box(96 * s, 32 * s, 10 * s, (40, 110, 60), (240, 240, 200), 2 * s)),
        ("button-disabled.png", 96 * s, 32 * s,
         rounded_box(96 * s, 32 * s, 10 * s, (120, 120, 120), (70, 70, 70), 2 * s)),
        ("star.png", 40 * s, 40 * s, star(40 * s, (250, 210, 60))),
        ("spinner.png", 40 * s, 40 * s, ring(40 * s, (240, 240, 255), 40)),
        ("dot.png", 10 * s, 10 * s, soft_dot(10 * s)),
    ]
    # Shelf packing into a page 256 points wide with a pixel of space around each frame.
    page_w, x, y, shelf = 256 * s, 1, 1, 0
    placed = []
    for name, w, h, pixels in frames:
        if x + w + 1 > page_w:
            x, y, shelf = 1, y + shelf + 1, 0
        placed.append((name, x, y, w, h, pixels))
        x += w + 1
        shelf = max(shelf, h)
    page_h = 1
    while page_h < y + shelf + 1:
        page_h *= 2
    page = [(0, 0, 0, 0)] * (page_w * page_h)
    for name, fx, fy, w, h, pixels in placed:
        for row in range(h):
            page[(fy + row) * page_w + fx:(fy + row) * page_w + fx + w] = pixels[row * w:(row + 1) * w]
    write_sheet(folder, "demo", page_w, page_h, flat(page), [frame[:5] for frame in placed])


def main():
    root = pathlib.Path(sys.argv[1])
    write_demo_sheet(root / "ui", 1)
    write_demo_sheet(root / "hd2x" / "ui", 2)
    (root / "particle.png").write_bytes(png_bytes(32, 32, flat(soft_dot(32))))


if __name__ == "__main__":
    main()
