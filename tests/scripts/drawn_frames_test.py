#!/usr/bin/env python3
"""The frames that the creation hub, the editor menu and its panels, the community's level cards, the
pause menu's tips, the HUD's buttons and the input hints show, in the built data folder's sheets at
content scale 2: each is drawn, not the stand-in that the sheet script paints for a frame without art
of its own (a flat fill with one lighter band across its middle, the same in every column). The
planted case paints a stand-in and must be reported. The rounded panels that the menus stretch are
whole, as round at the bottom as at the top.

    drawn_frames_test.py <Resources folder>
"""
import os
import plistlib
import struct
import sys
import unittest
import zlib

RESOURCES = None

# Sheet and frame of every picture the screens above show.
SHOWN = [
    ("UI Assets/UI-Assets", "button-bg.png"),  # the hub's buttons and plates
    ("UI Assets/UI-Assets", "button.png"),  # the editor menu's buttons
    ("UI Assets/UI-Assets", "star.png"),  # the cards' rating stars
    ("UI Assets/UI-Assets", "rating-bg.png"),  # the cards' favourite badge
    ("UI Assets/UI-Assets", "shop-badge.png"),  # the cards' updated badge
    ("level tips/tips", "tip-1.png"),  # the pause menu's tips
    ("level tips/tips", "tip-2.png"),
    ("level tips/tips", "tip-3.png"),
    ("editor/usercontent", "9g-bg-1.png"),  # the editor's panels, the wizard and the bubbles
    ("UI Assets/menu-box", "menu-box.png"),  # the options menu's panel
    ("UI Assets/UI-Assets", "panel.png"),  # the restore point popup's panel
    ("UI Assets/UI-Assets", "pauseButton.png"),  # the test play's pause button
    ("UI Assets/UI-Assets", "screenshot-icon.png"),  # the publish step's picture button
    ("editor/usercontent", "hud-eye-on.png"),  # the visibility toggles
    ("editor/usercontent", "hud-eye-closed.png"),
    ("UI Assets/UI-Assets", "controller-xbox-2.png"),  # the pad's buttons in hints
    ("UI Assets/UI-Assets", "controller-xbox-3.png"),
    ("UI Assets/UI-Assets", "controller-xbox-4.png"),
    ("controller-keyboard-anim", "keyboard-key.png"),  # the controls' animations
    ("controller-keyboard-anim", "keyboard-key-down.png"),
    ("controller-pc-anim", "pad-button.png"),
    ("controller-pc-anim", "pad-button-down.png"),
    ("UI Assets/UI-Assets", "controller-pc-r.png"),  # the restart hint's key
    ("UI Assets/UI-Assets", "tip-clones.png"),  # the loading screen's and the editor help's pictures
    ("UI Assets/UI-Assets", "tip-editor.png"),
    ("editor/usercontent", "comingsoon-dawn.png"),  # an online level not out yet
    ("editor/tutorial-levels", "level-thumb-1.png"),  # the hub's tutorial levels
    ("editor/tutorial-levels", "level-thumb-2.png"),
]


def read_png(path, top, height_wanted, left, width_wanted):
    """The w x h pixels at (left, top) of a PNG of 8-bit RGBA, as rows of (r, g, b, a)."""
    with open(path, "rb") as image:
        data = image.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, (path, depth, colour)
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(top + height_wanted):
        at = y * (stride + 1)
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        if kind:  # the rows the sheet script writes are unfiltered; others are undone byte by byte
            for x in range(stride):
                a = line[x - 4] if x >= 4 else 0
                b = previous[x]
                c = previous[x - 4] if x >= 4 else 0
                if kind == 1:
                    line[x] = (line[x] + a) & 255
                elif kind == 2:
                    line[x] = (line[x] + b) & 255
                elif kind == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if y >= top:
            rows.append([tuple(line[x:x + 4]) for x in range(left * 4, (left + width_wanted) * 4, 4)])
        previous = line
    return rows


def frame_pixels(resources, sheet, frame):
    """The frame's pixels, rows from the top, from the sheet at content scale 2."""
    path = os.path.join(resources, "hd2x", sheet + ".plist")
    with open(path, "rb") as listed:
        document = plistlib.load(listed)
    numbers = [int(float(v)) for v in document["frames"][frame]["frame"].replace("{", "").replace("}", "").split(",")]
    x, y, w, h = numbers
    return read_png(os.path.join(os.path.dirname(path), document["metadata"]["textureFileName"]), y, h, x, w)


def is_stand_in(rows):
    """Whether the pixels are the stand-in block: every row one colour where it is not clear, two
    colours in all, the second only in the rows within an eighth of the height of the middle."""
    h = len(rows)
    colours = []
    for index, row in enumerate(rows):
        opaque = {p for p in row if p[3] != 0}
        if len(opaque) > 1:
            return False
        if opaque:
            colours.append((index, opaque.pop()))
    if len({c for _, c in colours}) != 2:
        return False
    band = {c for index, c in colours if abs(index + 0.5 - h / 2) < h / 8}
    rest = {c for index, c in colours if abs(index + 0.5 - h / 2) >= h / 8}
    return len(band) == 1 and len(rest) == 1 and band != rest


class DrawnFramesTest(unittest.TestCase):
    def test_every_frame_the_screens_show_is_drawn(self):
        for sheet, frame in SHOWN:
            with self.subTest(sheet=sheet, frame=frame):
                self.assertFalse(is_stand_in(frame_pixels(RESOURCES, sheet, frame)))

    def test_the_rounded_panels_are_whole(self):
        # Each is as round at its bottom as at its top: a corner too large for the panel's height
        # cut its lower edge off.
        for frame in ("menu-panel.png", "stats-panel.png"):
            with self.subTest(frame=frame):
                alpha = [[p[3] for p in row] for row in frame_pixels(RESOURCES, "UI Assets/UI-Assets", frame)]
                self.assertEqual(alpha, alpha[::-1])

    def test_a_stand_in_is_reported(self):
        clear, fill, band = (0, 0, 0, 0), (80, 80, 90, 255), (145, 145, 155, 255)
        rows = []
        for y in range(16):
            colour = band if abs(y + 0.5 - 8) < 2 else fill
            rows.append([clear] + [colour] * 14 + [clear] if y in (0, 15) else [colour] * 16)
        self.assertTrue(is_stand_in(rows))
        rows[3][5] = (81, 80, 90, 255)  # one pixel of art is enough to tell it apart
        self.assertFalse(is_stand_in(rows))


if __name__ == "__main__":
    RESOURCES = sys.argv.pop(1)
    unittest.main()
