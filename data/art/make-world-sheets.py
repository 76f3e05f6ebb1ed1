#!/usr/bin/env python3
"""Draws the spritesheets the world render state loads at start-up and per time of day, for the
sample data set (zlib and plistlib only, so the output is the same bytes on every run).

    make-world-sheets.py <Resources folder> [stamp file]

Every sheet is a page of 32 x 32 frames in a row, each frame a rounded block of the sheet's own
colour with a lighter frame-specific band, premultiplied (the sheets blend as (ONE,
ONE_MINUS_SRC_ALPHA) unless the definitions say otherwise). The start-up sheets:
  obstacles/obstacles.plist        the obstacle and edge frames named in obstacles.xml
  obstacles/lazer-beam.plist       the laser beam: one frame over a texture of its own, a band
                                   bright in the middle and clear at both sides (the beam repeats it
                                   along its length and stretches it across its width)
  items.plist                      the item sheet ("GfxDef" of Items.json)
  avatars/pip.plist .. pip-5.plist the first avatar's five sheets
  eyes/eyes.plist                  the eye frames of eyes.xml
  particles/particle-sheet.plist   the particle sheet of particle_effects.xml
  UI Assets/UI-Assets.plist, UI Assets/menu-box.plist, editor/usercontent.plist,
  controller-keyboard-anim.plist, controller-pc-anim.plist
and one set per time of day in tod/<dawn|day|dusk|night>/: front (world layer 0), far (10),
ground (20), ground-low (what a poor device draws instead of ground), mist (8) and stars (9), which
also carry the scenery graphics of background.xml (found as "tod/<time>/tree.png", ...); and
tod/shared/glow.plist, a sheet in a folder of its own that dawn and day both list. The exit pipe's
tip, mask and glows are image files of their own in obstacles/, and the editor's handles of the
level frame are frames of editor/usercontent.plist.
"""
import math
import pathlib
import sys

from sheet import png_bytes, write_sheet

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


def glow(colour):
    """One frame: a round glow in the colour, brightest at the centre, premultiplied."""
    pixels = []
    middle = (FRAME - 1) / 2
    for y in range(FRAME):
        for x in range(FRAME):
            d = ((x - middle) ** 2 + (y - middle) ** 2) ** 0.5 / (FRAME / 2)
            a = max(0, int(255 * (1 - d) ** 2))
            pixels.append(tuple(c * a // 255 for c in colour) + (a,))
    return pixels


def glow_frame(side, colour):
    """A round glow of side x side in the colour, brightest at the centre, premultiplied."""
    pixels = []
    middle = (side - 1) / 2
    for y in range(side):
        for x in range(side):
            d = ((x - middle) ** 2 + (y - middle) ** 2) ** 0.5 / (side / 2)
            a = max(0, int(255 * (1 - d) ** 2))
            pixels.append(tuple(c * a // 255 for c in colour) + (a,))
    return pixels


def beam_band(colour):
    """The beam's texture: across x a white core fading through the colour to clear, alike on every
    row, premultiplied."""
    pixels = []
    middle = (FRAME - 1) / 2
    for y in range(FRAME):
        for x in range(FRAME):
            d = abs(x - middle) / (FRAME / 2)
            a = max(0, int(255 * (1 - d * d)))
            core = max(0.0, 1 - d * 3)
            rgb = tuple(int(c + (255 - c) * core) for c in colour)
            pixels.append(tuple(c * a // 255 for c in rgb) + (a,))
    return pixels


def sheet(root, path, colour, frames, alpha=255, drawn=None, sized=None):
    """Writes the sheet at path (relative, without ".plist") with the frames in a row; drawn maps a
    frame name to its own pixels (else it is a block of the colour). sized maps further frames to
    (width, height, pixels) of their own size; they follow the others in the row."""
    folder = (root / path).parent
    name = pathlib.Path(path).name
    pieces = []
    for index, frame in enumerate(frames):
        band = tuple(min(255, c + 40 + 25 * (index % 4)) for c in colour)
        pieces.append((frame, FRAME, FRAME, (drawn or {}).get(frame) or block(colour, band, alpha)))
    pieces += [(frame, w, h, pixels) for frame, (w, h, pixels) in (sized or {}).items()]
    width = sum(w for _, w, _, _ in pieces)
    height = max(h for _, _, h, _ in pieces)
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    placed = []
    x0 = 0
    for frame, w, h, pixels in pieces:
        for y in range(h):
            rows[y][x0:x0 + w] = pixels[y * w:(y + 1) * w]
        placed.append((frame, x0, 0, w, h))
        x0 += w
    rgba = bytearray()
    for row in rows:
        for pixel in row:
            rgba.extend(pixel)
    write_sheet(folder, name, width, height, rgba, placed)


def painted(w, h, paint):
    """A frame of w x h whose pixels paint(x, y) gives as (r, g, b, a) or None (clear), with y
    counted from the top; premultiplied."""
    pixels = []
    for y in range(h):
        for x in range(w):
            colour = paint(x, y)
            if colour is None:
                pixels.append((0, 0, 0, 0))
                continue
            r, g, b, a = colour
            pixels.append((r * a // 255, g * a // 255, b * a // 255, a))
    return pixels


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0


def scenery_frames(time, colour):
    """The scenery graphics of background.xml for one time of day, in the sizes of their shapes:
    bush (96 x 64), rock (64 x 48), tree (48 x 192), cloud (160 x 64), far hills (256 x 96) and the
    ground piece (256 x 128: earth under a band of grass, laid end to end along the level)."""
    leaf = shade(colour, 0.8)
    dark = shade(colour, 0.55)
    stone = {"dawn": (170, 150, 160), "day": (150, 150, 150), "dusk": (130, 100, 90),
             "night": (70, 70, 100)}[time]
    cloud_colour = {"dawn": (255, 220, 220), "day": (250, 250, 255), "dusk": (240, 190, 160),
                    "night": (110, 110, 150)}[time]

    def bush(x, y):
        if inside_ellipse(x, y, 48, 40, 46, 24) or inside_ellipse(x, y, 34, 30, 22, 20) or \
                inside_ellipse(x, y, 62, 26, 24, 22):
            return leaf + (255,) if y < 36 else dark + (255,)
        return None

    def rock(x, y):
        if inside_ellipse(x, y, 32, 30, 30, 18):
            return (stone if x + y < 60 else shade(stone, 0.75)) + (255,)
        return None

    def tree(x, y):
        if 20 <= x < 28 and y >= 96:
            return (110, 70, 40, 255)
        if inside_ellipse(x, y, 24, 56, 23, 54):
            return (leaf if x < 24 else dark) + (255,)
        return None

    def cloud(x, y):
        if inside_ellipse(x, y, 80, 40, 76, 22) or inside_ellipse(x, y, 60, 28, 36, 24) or \
                inside_ellipse(x, y, 100, 26, 30, 22):
            return cloud_colour + (200,)
        return None

    def hills(x, y):
        top = 96 - 40 - 36 * math.sin(math.pi * (x + 0.5) / 256.0) - 8 * math.sin(6 * math.pi * x / 256.0)
        return shade(colour, 0.45) + (255,) if y >= top else None

    def ground(x, y):
        grass = 20 + int(4 * math.sin(2 * math.pi * x / 32.0))
        if y < grass - 6:
            return None
        if y < grass:
            return colour + (255,)
        return (shade((120, 85, 55), 0.9 if (x // 16 + y // 16) % 2 else 1.0)) + (255,)

    # The cache files a sheet's frames under the sheet's folder: "tod/<time>/tree.png".
    return {
        "front": {"bush.png": (96, 64, painted(96, 64, bush)),
                  "rock.png": (64, 48, painted(64, 48, rock)),
                  "tree.png": (48, 192, painted(48, 192, tree))},
        "mist": {"cloud.png": (160, 64, painted(160, 64, cloud))},
        "stars": {"hills-far.png": (256, 96, painted(256, 96, hills))},
        "ground": {"ground.png": (256, 128, painted(256, 128, ground))},
    }


# The items: a ball of its own colour each (lit from the top left), and the pieces the kinds lay
# on it, each in a frame of its own size.
ITEM_BALLS = {
    "item-heavy.png": (90, 90, 120), "item-light.png": (225, 235, 255), "item-speed.png": (250, 150, 40),
    "item-slow.png": (80, 130, 220), "item-superball.png": (240, 60, 160), "item-sticky.png": (110, 200, 60),
    "item-fastforward.png": (250, 220, 50), "item-slowmotion.png": (150, 90, 220),
    "item-rollforward.png": (50, 200, 200), "item-rollbackward.png": (210, 110, 60),
    "item-clone.png": (240, 240, 240), "item-superclone.png": (250, 190, 225), "item-star.png": (240, 200, 40),
    "item-big.png": (200, 80, 80),  # the test-play counter of big avatars
}


def item_piece(name, size):
    """The pixels of one item frame of size x size, premultiplied."""
    c = (size - 1) / 2.0
    pixels = []
    for y in range(size):
        for x in range(size):
            dx, dy = x - c, y - c
            d = (dx * dx + dy * dy) ** 0.5
            r = g = b = a = 0
            if name in ITEM_BALLS:
                if d <= c:
                    shade = 1.0 - 0.35 * ((dx + dy) / (2 * c) + 0.5)
                    r, g, b = (min(255, int(v * shade)) for v in ITEM_BALLS[name])
                    a = 255 if d <= c - 1 else 128
            elif name in ("item-heavy-glow.png", "item-light-glow.png"):
                if c - 4 <= d <= c:
                    r, g, b, a = (255, 255, 255, 200) if "light" in name else (40, 40, 60, 220)
            elif name == "item-speed-trail.png":
                if abs(dy) <= 1.5 or abs(dy - 6) <= 1 or abs(dy + 6) <= 1:
                    if abs(dx) <= c - 6:
                        r, g, b, a = 255, 255, 230, 255
            elif name == "item-slow-shell.png":
                if dy <= 2 and c - 6 <= d <= c - 2:
                    r, g, b, a = 40, 60, 120, 255
            elif name in ("item-clone-ring.png", "item-roll-glow.png"):
                if d <= c:
                    r, g, b, a = (20, 20, 20, 255) if name == "item-clone-ring.png" else (255, 255, 200, 255)
            elif name == "item-clone-star.png":
                if abs(dx) + abs(dy) <= c or d <= c / 2:
                    r, g, b, a = 255, 220, 40, 255
            pixels.append((r * a // 255, g * a // 255, b * a // 255, a))
    return pixels


def item_sheet(root):
    """items.plist: the balls (32 points), the overlays and layers (32), the eyes and glows (10, 6)."""
    frames = [(name, 32) for name in ITEM_BALLS]
    frames += [(name, 32) for name in ("item-heavy-glow.png", "item-light-glow.png", "item-speed-trail.png",
                                       "item-slow-shell.png")]
    frames += [("item-clone-ring.png", 10), ("item-clone-star.png", 10), ("item-roll-glow.png", 6)]
    width = sum(size for _, size in frames)
    rows = [[(0, 0, 0, 0)] * width for _ in range(FRAME)]
    placed = []
    x0 = 0
    for name, size in frames:
        pixels = item_piece(name, size)
        for y in range(size):
            for x in range(size):
                rows[y][x0 + x] = pixels[y * size + x]
        placed.append((name, x0, 0, size, size))
        x0 += size
    rgba = bytearray()
    for row in rows:
        for pixel in row:
            rgba.extend(pixel)
    write_sheet(root, "items", width, FRAME, rgba, placed)


def frame_art(root):
    """The level frame's images: the exit pipe's tip, mask and two glows as image files of their own
    in obstacles/ (the end point makes them as plain nodes), and the editor's handles as frames of
    editor/usercontent.plist (returned as sized frames)."""
    def tip(x, y):
        # A pipe pointing right: two walls along its length, thicker at the open left end (the
        # mouth, where the stream goes in).
        wall = 38 <= abs(y + 0.5 - 56) <= 56
        lip = x < 24 and 28 <= abs(y + 0.5 - 56) <= 56
        if not (wall or lip):
            return None
        light = 1.15 if y < 56 else 0.8
        return shade((120, 130, 140), light) + (255,)

    def mask(x, y):
        # The pipe's dark inside, deepening from the mouth toward the tip.
        if abs(y + 0.5 - 48) > 38:
            return None
        return (10, 10, 20, min(255, 80 + x * 175 // 160))

    def halo(strength):
        def paint(x, y):
            d = ((x + 0.5 - 96) ** 2 + (y + 0.5 - 96) ** 2) ** 0.5 / 96
            if d >= 1:
                return None
            return (255, 255, 255, int(strength * (1 - d) ** 2))
        return paint

    obstacles = root / "obstacles"
    obstacles.mkdir(parents=True, exist_ok=True)
    for name, (w, h, paint) in {"tube-tip.png": (160, 112, tip), "tube-mask.png": (160, 96, mask),
                                "glow-in.png": (192, 192, halo(255)),
                                "glow-out.png": (192, 192, halo(160))}.items():
        pixels = painted(w, h, paint)
        rgba = bytearray()
        for pixel in pixels:
            rgba.extend(pixel)
        (obstacles / name).write_bytes(png_bytes(w, h, rgba))

    def handle(colour, ring):
        def paint(x, y):
            d = ((x + 0.5 - 20) ** 2 + (y + 0.5 - 20) ** 2) ** 0.5
            if d > 20:
                return None
            return (ring if d > 15 else colour) + (255,)
        return (40, 40, painted(40, 40, paint))

    return {
        "editor-blackpoint.png": handle((0, 0, 0), (255, 255, 255)),
        "editor-cp-start-2.png": handle((60, 200, 80), (255, 255, 255)),
        "editor-cp-checkpoint-2.png": handle((240, 200, 40), (255, 255, 255)),
        "editor-cp-end-2.png": handle((220, 60, 60), (255, 255, 255)),
        "start-2.png": handle((60, 120, 230), (255, 255, 255)),
        "start-3.png": handle((200, 80, 200), (255, 255, 255)),
        "start-4.png": handle((240, 140, 40), (255, 255, 255)),
        "group-icon.png": handle((230, 230, 230), (40, 40, 40)),
    }


TIMES = {
    "dawn": (230, 150, 120),
    "day": (110, 180, 90),
    "dusk": (200, 120, 60),
    "night": (60, 70, 140),
}


def replay_and_join_frames():
    """The replay controls' frames (slider track, play and pause thumbs, key-moments star, restart
    ring) and the join panel's corner and dash, in white where the game tints them."""
    def track(x, y):
        return (70, 70, 80, 220) if 6 <= y < 18 else None

    def disc(side, inner):
        middle = (side - 1) / 2

        def paint(x, y):
            d = ((x - middle) ** 2 + (y - middle) ** 2) ** 0.5
            if d > side / 2:
                return None
            return inner(x, y) or (40, 40, 50, 230)
        return paint

    def pause_bars(x, y):
        return (250, 250, 250, 255) if 14 <= y < 34 and (15 <= x < 21 or 27 <= x < 33) else None

    def play_arrow(x, y):
        return (250, 250, 250, 255) if 14 <= y < 34 and 17 <= x < 35 and abs(y - 23.5) <= (35 - x) * 0.55 else None

    def star(x, y):
        d = ((x - 23.5) ** 2 + (y - 23.5) ** 2) ** 0.5
        return (255, 220, 90, 255) if d < 20 and (abs(x - 23.5) < 5 or abs(y - 23.5) < 5 or d < 9) else None

    def ring(x, y):
        d = ((x - 23.5) ** 2 + (y - 23.5) ** 2) ** 0.5
        if 13 <= d < 20 and not (x > 23 and y < 14):
            return (250, 250, 250, 255)
        return (250, 250, 250, 255) if 24 <= x < 34 and 4 <= y < 14 and x - 24 <= y - 4 else None

    def corner(x, y):
        return (255, 255, 255, 255) if x >= 34 or y >= 34 else None

    return {
        "sliderBackground.png": (400, 24, painted(400, 24, track)),
        "replay-pause.png": (48, 48, painted(48, 48, disc(48, pause_bars))),
        "replay-play.png": (48, 48, painted(48, 48, disc(48, play_arrow))),
        "highlightReplayButtonOn.png": (48, 48, painted(48, 48, star)),
        "restart-icon.png": (48, 48, painted(48, 48, ring)),
        "mp-start-bg.png": (40, 40, painted(40, 40, corner)),
        "mp-start-bg-2.png": (6, 30, painted(6, 30, lambda x, y: (255, 255, 255, 255))),
    }


def main():
    root = pathlib.Path(sys.argv[1])
    sheet(root, "obstacles/obstacles", (120, 110, 100),
          ["stone-slab.png", "pine-crate.png", "ember-keg.png", "tar-pad.png", "windmill-arm.png",
           "thorn-bush.png", "sea-mine.png", "edge-grass.png", "edge-rock.png", "chain-link.png",
           "pebble-cannon.png", "pebble.png", "buzz-saw.png", "laser-turret.png", "laser-post.png",
           "lazer-hit.png",
           "portal-bg.png", "portal-light-1.png", "portal-glow-1.png", "portal-light-2.png",
           "portal-glow-2.png", "portal-mask.png", "portal-cube-bg.png", "portal-cube-light-1.png",
           "portal-cube-glow-1.png", "portal-cube-light-2.png", "portal-cube-glow-2.png",
           "portal-mask-2.png", "portal-loop-light-1.png", "portal-loop-glow-1.png",
           "portal-loop-light-2.png", "portal-loop-glow-2.png",
           "button-base.png", "button-shaft.png", "button.png", "button-base-light-1.png",
           "button-base-light-2.png", "button-light.png", "button-glow-light.png"],
          drawn={name: glow((255, 120, 120) if name == "lazer-hit.png" else (150, 200, 255))
                 for name in ("lazer-hit.png", "portal-glow-1.png", "portal-glow-2.png",
                              "portal-cube-glow-1.png", "portal-cube-glow-2.png",
                              "portal-loop-glow-1.png", "portal-loop-glow-2.png")})
    sheet(root, "obstacles/lazer-beam", (250, 60, 60), ["lazer-beam.png"],
          drawn={"lazer-beam.png": beam_band((250, 60, 60))})
    item_sheet(root)
    for index, colour in enumerate([(90, 160, 230), (70, 140, 210), (50, 120, 190), (30, 100, 170),
                                    (20, 80, 150)], start=1):
        suffix = "" if index == 1 else "-%d" % index
        sheet(root, "avatars/pip" + suffix, colour, ["pip%s-body.png" % suffix, "pip%s-wing.png" % suffix])
    sheet(root, "eyes/eyes", (250, 250, 250), ["eyes-round.png", "eyes-sleepy.png"])
    # The custom systems' motes (the dust of placed effect 0 and the end pipe's stream) go by the
    # effects folder's name.
    sheet(root, "particles/particle-sheet", (255, 230, 180), ["spark.png", "smoke.png"], alpha=200,
          sized={"dust-mote.png": (16, 16, glow_frame(16, (255, 250, 230))),
                 "end-pipe-mote.png": (16, 16, glow_frame(16, (255, 255, 255)))})
    sheet(root, "UI Assets/UI-Assets", (80, 80, 90),
          ["button.png", "panel.png", "pauseButton.png", "screenshot-icon.png", "controller-pc-r.png",
           "controller-xbox-3.png"], sized=replay_and_join_frames())
    sheet(root, "UI Assets/menu-box", (60, 60, 70), ["menu-box.png"])
    sheet(root, "editor/usercontent", (100, 150, 100), ["usercontent.png", "9g-bg-1.png"],
          sized=frame_art(root))
    # The controller hint's two animations (keyboard and game controller).
    sheet(root, "controller-keyboard-anim", (230, 230, 240), ["keyboard-key.png", "keyboard-key-down.png"])
    sheet(root, "controller-pc-anim", (230, 240, 230), ["pad-button.png", "pad-button-down.png"])
    for time, colour in TIMES.items():
        darker = tuple(c * 3 // 4 for c in colour)
        # The scenery graphics ride on the sheets of their time of day that a device loads whenever
        # it draws them (the ground on both the full and the poor device's ground sheet).
        scenery = scenery_frames(time, colour)
        sheet(root, "tod/%s/front" % time, colour, ["front-a.png", "front-b.png"], sized=scenery["front"])
        sheet(root, "tod/%s/far" % time, darker, ["far-a.png", "far-b.png"])
        sheet(root, "tod/%s/ground" % time, colour, ["ground-a.png", "ground-b.png"], sized=scenery["ground"])
        sheet(root, "tod/%s/ground-low" % time, darker, ["ground-a.png", "ground-b.png"],
              sized=scenery["ground"])
        sheet(root, "tod/%s/mist" % time, (200, 200, 210), ["mist.png"], alpha=120, sized=scenery["mist"])
        sheet(root, "tod/%s/stars" % time, (250, 250, 200), ["stars.png"], sized=scenery["stars"])
    sheet(root, "tod/shared/glow", (255, 220, 150), ["glow.png"], alpha=160)
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).write_text("done\n")


if __name__ == "__main__":
    main()
