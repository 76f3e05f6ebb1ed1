#!/usr/bin/env python3
"""Draws the spritesheets the world render state loads at start-up and per time of day, for the
sample data set (zlib and plistlib only, so the output is the same bytes on every run).

    make-world-sheets.py <Resources folder> [stamp file]

Every sheet is a page of 32 x 32 frames in a row, each frame a rounded block of the sheet's own
colour with a lighter frame-specific band, premultiplied (the sheets blend as (ONE,
ONE_MINUS_SRC_ALPHA) unless the definitions say otherwise). The start-up sheets:
  obstacles/obstacles.plist        the obstacle and edge frames named in obstacles.xml
  obstacles/lazer-beam.plist       the laser beam (frames only)
  items.plist                      the item sheet ("GfxDef" of Items.json)
  avatars/pip.plist .. pip-5.plist the first avatar's five sheets
  eyes/eyes.plist                  the eye frames of eyes.xml
  particles/particle-sheet.plist   the particle sheet of particle_effects.xml
  UI Assets/UI-Assets.plist, UI Assets/menu-box.plist, editor/usercontent.plist,
  controller-keyboard-anim.plist, controller-pc-anim.plist
and one set per time of day in tod/<dawn|day|dusk|night>/: front (world layer 0), far (10),
ground (20), ground-low (what a poor device draws instead of ground), mist (8) and stars (9); and
tod/shared/glow.plist, a sheet in a folder of its own that dawn and day both list.
"""
import pathlib
import sys

from sheet import write_sheet

FRAME = 32


def block(colour, band, alpha=255):
    """One frame: a block with cut corners in the colour, a band across its middle, premultiplied."""
    pixels = []
    for y in range(FRAME):
        for x in range(FRAME):
            corner = min(x, FRAME - 1 - x) + min(y, FRAME - 1 - y) < 4
            if corner:
                pixels.append((0, 0, 0, 0))
                continue
            r, g, b = band if 12 <= y < 20 else colour
            a = alpha
            pixels.append((r * a // 255, g * a // 255, b * a // 255, a))
    return pixels


def sheet(root, path, colour, frames, alpha=255):
    """Writes the sheet at path (relative, without ".plist") with the frames in a row."""
    folder = (root / path).parent
    name = pathlib.Path(path).name
    width = FRAME * len(frames)
    rows = [[(0, 0, 0, 0)] * width for _ in range(FRAME)]
    placed = []
    for index, frame in enumerate(frames):
        band = tuple(min(255, c + 40 + 25 * (index % 4)) for c in colour)
        pixels = block(colour, band, alpha)
        for y in range(FRAME):
            for x in range(FRAME):
                rows[y][index * FRAME + x] = pixels[y * FRAME + x]
        placed.append((frame, index * FRAME, 0, FRAME, FRAME))
    rgba = bytearray()
    for row in rows:
        for pixel in row:
            rgba.extend(pixel)
    write_sheet(folder, name, width, FRAME, rgba, placed)


TIMES = {
    "dawn": (230, 150, 120),
    "day": (110, 180, 90),
    "dusk": (200, 120, 60),
    "night": (60, 70, 140),
}


def main():
    root = pathlib.Path(sys.argv[1])
    sheet(root, "obstacles/obstacles", (120, 110, 100),
          ["stone-slab.png", "pine-crate.png", "ember-keg.png", "tar-pad.png", "windmill-arm.png",
           "thorn-bush.png", "sea-mine.png", "edge-grass.png", "edge-rock.png"])
    sheet(root, "obstacles/lazer-beam", (250, 60, 60), ["lazer-beam.png", "lazer-beam-end.png"])
    sheet(root, "items", (240, 200, 40),
          ["item-star.png", "item-clone.png", "item-speed.png", "item-big.png", "item-sticky.png"])
    for index, colour in enumerate([(90, 160, 230), (70, 140, 210), (50, 120, 190), (30, 100, 170),
                                    (20, 80, 150)], start=1):
        suffix = "" if index == 1 else "-%d" % index
        sheet(root, "avatars/pip" + suffix, colour, ["pip%s-body.png" % suffix, "pip%s-wing.png" % suffix])
    sheet(root, "eyes/eyes", (250, 250, 250), ["eyes-round.png", "eyes-sleepy.png"])
    sheet(root, "particles/particle-sheet", (255, 230, 180), ["spark.png", "smoke.png"], alpha=200)
    sheet(root, "UI Assets/UI-Assets", (80, 80, 90),
          ["button.png", "panel.png", "pauseButton.png", "screenshot-icon.png", "controller-pc-r.png",
           "controller-xbox-3.png"])
    sheet(root, "UI Assets/menu-box", (60, 60, 70), ["menu-box.png"])
    sheet(root, "editor/usercontent", (100, 150, 100), ["usercontent.png", "9g-bg-1.png"])
    # The controller hint's two animations (keyboard and game controller).
    sheet(root, "controller-keyboard-anim", (230, 230, 240), ["keyboard-key.png", "keyboard-key-down.png"])
    sheet(root, "controller-pc-anim", (230, 240, 230), ["pad-button.png", "pad-button-down.png"])
    for time, colour in TIMES.items():
        darker = tuple(c * 3 // 4 for c in colour)
        sheet(root, "tod/%s/front" % time, colour, ["front-a.png", "front-b.png"])
        sheet(root, "tod/%s/far" % time, darker, ["far-a.png", "far-b.png"])
        sheet(root, "tod/%s/ground" % time, colour, ["ground-a.png", "ground-b.png"])
        sheet(root, "tod/%s/ground-low" % time, darker, ["ground-a.png", "ground-b.png"])
        sheet(root, "tod/%s/mist" % time, (200, 200, 210), ["mist.png"], alpha=120)
        sheet(root, "tod/%s/stars" % time, (250, 250, 200), ["stars.png"])
    sheet(root, "tod/shared/glow", (255, 220, 150), ["glow.png"], alpha=160)
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).write_text("done\n")


if __name__ == "__main__":
    main()
