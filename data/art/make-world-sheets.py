#!/usr/bin/env python3
"""Draws the spritesheets the world render state loads at start-up and per time of day, for the
sample data set (zlib and plistlib only, so the output is the same bytes on every run).

    make-world-sheets.py <Resources folder> [stamp file]

A run whose inputs match those of the last run recorded beside the Resources folder (".world-sheets",
with the files it wrote), and whose files are all there, draws nothing again.

frames.tsv beside this script lists every frame: its sheet, the body whose size it covers, the
scale the game draws it at and its size in pixels for content scale 2. Every sheet is written
twice: into "hd2x/" at that size, for content scale 2, and into the folder's top at half the size
(each pixel the mean of four), which content scale 1 finds through its empty "hd/" folder. Frames
are drawn and halved premultiplied, where a mean of pixels is the mean of what they show, and written
with straight alpha as a PNG holds it: the game premultiplies them again when it loads them (the
sheets blend as (ONE, ONE_MINUS_SRC_ALPHA) unless the definitions say otherwise). They are laid out
in rows no wider than 2048 pixels, each with its edge repeated around it.

The start-up sheets:
  obstacles/obstacles.plist        the obstacle and edge frames named in obstacles.xml, and the
                                   gravity changer and time scape of tools.xml with their overlays
  obstacles/lazer-beam.plist       the laser beam: one frame over a texture of its own, a band
                                   bright in the middle and clear at both sides (the beam repeats it
                                   along its length and stretches it across its width)
  items.plist                      the item sheet ("GfxDef" of Items.json) and the joints' icons
  avatars/pip.plist .. pip-5.plist the first avatar's five sheets
  eyes/eyes.plist                  the eye frames of eyes.xml and the avatar's eye patch
  particles/particle-sheet.plist   the particle sheet of particle_effects.xml
  UI Assets/UI-Assets.plist, UI Assets/menu-box.plist, editor/usercontent.plist,
  controller-keyboard-anim.plist, controller-pc-anim.plist
  menus/multiplayer-1.plist, menus/multiplayer-2.plist   the multiplayer levels' thumbnails
  notify/notify_mplevel.plist, notify/notify_pack-dayii.plist   the icons of the new-levels and
                                   new-pack banners
  achievements/<family>.plist      the achievement icons, one sheet per family, each a medal in
                                   the family's colour with a mark of its own; secret.plist holds
                                   the icon every hidden achievement shows
and one set per time of day in tod/<dawn|day|dusk|night>/: front (world layer 0), far and ground
(10), ground-low (what a poor device draws instead of ground), mist (8), stars (9) and sky (7), which
also carry the scenery graphics of background.xml (found as "tod/<time>/tree.png", ...); and
tod/shared/glow.plist, a sheet in a folder of its own that dawn and day both list. The ground piece
that every level lays out along its ground layer, in front of the other scenery layers, is earth
and grass with far fields over them and clear above; the sky piece, a gradient of the time of day
the same all across (with stars at night), goes in the layer furthest back. The exit pipe's tip, mask and glows
are image files of their own in obstacles/, and the editor's handles of the level frame are frames
of editor/usercontent.plist.
"""
import gc
import importlib.util
import itertools
import math
import pathlib
import sys

from sheet import already_made, files_digest, png_bytes, write_record, write_sheet

HERE = pathlib.Path(__file__).resolve().parent
PAGE_WIDTH = 2048  # the widest page a sheet gets, in pixels at content scale 2
# Around every frame its edge pixels are repeated this far (at content scale 2; half as far at
# scale 1), so that filtering at a frame's edge never reads its neighbour or the clear page: pieces
# laid end to end (the ground) meet without a seam.
PAD = 2


def load_shapes():
    """The body lists of make-shapes.py, by list name ("collisionmodels", "common", "tools", and
    "collisionmodels-<time>" for each time of day)."""
    found = importlib.util.spec_from_file_location("make_shapes", HERE / "make-shapes.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    lists = {"collisionmodels": module.OBSTACLES, "common": module.COMMON, "tools": module.TOOLS}
    for time in ("dawn", "day", "dusk", "night"):
        lists["collisionmodels-" + time] = module.TIME_OF_DAY
    return lists


def read_table():
    """frames.tsv as a list of (sheet, frame, shape, scale, width, height), in file order."""
    rows = []
    for line in (HERE / "frames.tsv").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        sheet, frame, shape, scale, width, height = line.split("\t")
        rows.append((sheet, frame, shape, float(scale), int(width), int(height)))
    return rows


# ---------------------------------------------------------------------------------------------
# Colour helpers. A paint function takes (x, y) in points from the frame's lower left corner and
# gives (r, g, b, a) straight (not premultiplied) or None for clear.

def mix(a, b, t):
    t = t if t < 1.0 else 1.0  # t held to 0 .. 1
    t = t if t > 0.0 else 0.0
    return (round(a[0] + (b[0] - a[0]) * t), round(a[1] + (b[1] - a[1]) * t), round(a[2] + (b[2] - a[2]) * t))


def shade(colour, factor):
    r, g, b = colour[:3]
    return (max(0, min(255, int(r * factor))), max(0, min(255, int(g * factor))), max(0, min(255, int(b * factor))))


def rgba(colour, alpha=255):
    return (colour[0], colour[1], colour[2], alpha)


def wave(x, period, phase=0.0):
    return math.sin(2 * math.pi * (x / period + phase))


def point_of(text):
    x, y = (float(v) for v in text.strip("{}").split(","))
    return x, y


# ---------------------------------------------------------------------------------------------
# Bodies: a frame that covers a body paints the body's own fixtures, placed around its anchor.

class Body:
    """The fixtures of a shape-list body in the frame's points: the body's origin sits where the
    anchor point puts it, as the sprite is placed on the body."""

    def __init__(self, definition, width, height):
        ax, ay = point_of(definition["anchorpoint"])
        self.origin = (ax * width, ay * height)
        self.fixtures = []
        self.hits = {}  # hit() of each point asked so far: the outline test asks again for neighbours
        # The solid fixtures give the outline; a body of sensors only (a thorn bush) is all of them.
        solid = [f for f in definition["fixtures"] if not f.get("isSensor")] or definition["fixtures"]
        for fixture in solid:
            if "circle" in fixture:
                cx, cy = point_of(fixture["circle"]["position"])
                self.fixtures.append(("circle", (cx, cy, fixture["circle"]["radius"])))
            for polygon in fixture.get("polygons", []):
                # Each side as its start and its run along x and y, for telling which side of it
                # a point lies on.
                points = [point_of(p) for p in polygon]
                sides = [(x0, y0, x1 - x0, y1 - y0) for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])]
                self.fixtures.append(("polygon", sides))

    def local(self, x, y):
        return x - self.origin[0], y - self.origin[1]

    def hit(self, x, y):
        """The index of the first fixture holding the point, or -1."""
        found = self.hits.get((x, y))
        if found is None:
            found = self.hits[(x, y)] = self.first_fixture(x, y)
        return found

    def first_fixture(self, x, y):
        ox, oy = self.origin
        lx, ly = x - ox, y - oy
        for index, (kind, shape) in enumerate(self.fixtures):
            if kind == "circle":
                cx, cy, r = shape
                if (lx - cx) ** 2 + (ly - cy) ** 2 <= r * r:
                    return index
            else:
                inside = True
                sign = 0
                for x0, y0, run_x, run_y in shape:
                    cross = run_x * (ly - y0) - run_y * (lx - x0)
                    if cross != 0:
                        s = 1 if cross > 0 else -1
                        if sign == 0:
                            sign = s
                        elif s != sign:
                            inside = False
                            break
                if inside:
                    return index
        return -1

    def edge(self, x, y, width):
        """True when the point is inside but within width points of the outline."""
        hit = self.hit
        return hit(x + width, y) < 0 or hit(x - width, y) < 0 or hit(x, y + width) < 0 or hit(x, y - width) < 0


def body_painter(body, fill, outline=(30, 25, 25), line=2.0):
    """Paints the body's fixtures: fill(index, x, y, lx, ly) gives the colour inside fixture index
    (lx, ly from the body's origin), with a dark outline and light from the upper left."""
    outline = rgba(outline)

    def paint(x, y):
        index = body.hit(x, y)
        if index < 0:
            return None
        if body.edge(x, y, line):
            return outline
        lx, ly = body.local(x, y)
        return fill(index, x, y, lx, ly)
    return paint


# ---------------------------------------------------------------------------------------------
# The obstacles.

def lit(colour, lx, ly, size):
    """The colour lit from the upper left over a body about size points across."""
    return shade(colour, 1.0 + 0.25 * (ly - lx) / max(size, 1.0))


def obstacle_art(name):
    """fill(index, x, y, lx, ly) for each obstacle body."""
    stone = (150, 150, 162)
    wood = (196, 142, 78)
    iron = (78, 82, 96)

    def slab(i, x, y, lx, ly):
        joint = (x % 48.0) < 1.5 or abs(ly) < 0.8
        return rgba(shade(stone, 0.7) if joint else lit(stone, lx, ly, 96))

    def crate(i, x, y, lx, ly):
        half = 32
        border = abs(lx) > half - 7 or abs(ly) > half - 7
        brace = abs(lx - ly) < 4
        plank = (x % 14.0) < 1.0
        if border or brace:
            return rgba(shade(wood, 0.72))
        return rgba(shade(wood, 0.85) if plank else lit(wood, lx, ly, 64))

    def keg(i, x, y, lx, ly):
        if abs(abs(ly) - 14) < 3:
            return rgba((230, 130, 40))
        if lx * lx + ly * ly < 36:
            return rgba((255, 210, 90))
        return rgba(lit((150, 60, 35), lx, ly, 56))

    def tar(i, x, y, lx, ly):
        gloss = ly > 3 and abs(lx + 30) < 20
        return rgba((110, 100, 120) if gloss else (38, 32, 44))

    def arm(i, x, y, lx, ly):
        if lx * lx + ly * ly < 100:
            return rgba((90, 90, 100))
        return rgba(lit(shade(wood, 0.9), lx, ly, 128))

    def thorns(i, x, y, lx, ly):
        a = math.atan2(ly, lx)
        r = math.hypot(lx, ly)
        spike = (a * 7 / math.pi) % 2 < 0.5 and r > 22
        dot = (int(x / 9) + int(y / 9)) % 3 == 0 and (x % 9) < 3 and (y % 9) < 3
        if spike or dot:
            return rgba((200, 40, 50))
        return rgba(lit((40, 112, 52), lx, ly, 80))

    def mine(i, x, y, lx, ly):
        a = math.atan2(ly, lx)
        r = math.hypot(lx, ly)
        if r > 22 and (a * 8 / math.pi) % 2 < 0.45:
            return rgba((200, 200, 210))
        if (lx - 6) ** 2 + (ly - 8) ** 2 < 30:
            return rgba((250, 60, 40))
        return rgba(lit((60, 70, 92), lx, ly, 60))

    def chain(i, x, y, lx, ly):
        hole = abs(lx) < 50 and abs(ly) < 4
        if hole:
            return None
        return rgba(lit((168, 170, 182), lx, ly, 128))

    def cannon(i, x, y, lx, ly):
        if i == 2:
            return rgba(lit(wood, lx, ly, 40))
        if i == 1 and ly > 60:
            return rgba((40, 40, 48))
        return rgba(lit(iron, lx, ly, 60))

    def pebble(i, x, y, lx, ly):
        return rgba(lit((170, 160, 150), lx, ly, 20))

    def saw(i, x, y, lx, ly):
        r = math.hypot(lx, ly)
        if r < 6:
            return rgba((50, 50, 60))
        if r > 26:
            return rgba((230, 232, 240) if (math.atan2(ly, lx) * 16 / math.pi) % 2 < 1 else (150, 152, 165))
        return rgba(lit((190, 192, 205), lx, ly, 72))

    def turret(i, x, y, lx, ly):
        if i == 1 and ly > 44:
            return rgba((255, 60, 60))
        if i == 2:
            return rgba(lit((120, 120, 132), lx, ly, 40))
        return rgba(lit((70, 72, 86), lx, ly, 60))

    def post(i, x, y, lx, ly):
        if abs(ly - 36) < 5:
            return rgba((255, 70, 60))
        return rgba(lit((110, 112, 126), lx, ly, 40))

    def button_base(i, x, y, lx, ly):
        if ly > 40:
            return rgba((200, 200, 210))
        return rgba(lit((96, 100, 112), lx, ly, 128))

    def button_cap(i, x, y, lx, ly):
        return rgba(lit((230, 60, 50), lx, ly, 56))

    def shaft(i, x, y, lx, ly):
        return rgba(lit((150, 150, 160), lx, ly, 16))

    def portal(colour):
        def paint(i, x, y, lx, ly):
            return rgba(lit(colour, lx, ly, 30))
        return paint


    return {
        "stone-slab": slab, "pine-crate": crate, "ember-keg": keg, "tar-pad": tar, "windmill-arm": arm,
        "thorn-bush": thorns, "sea-mine": mine, "chain-link": chain, "pebble-cannon": cannon,
        "pebble": pebble, "buzz-saw": saw, "laser-turret": turret, "laser-post": post,
        "button-base": button_base, "button": button_cap, "button-shaft": shaft,
        "portal-bg": portal((120, 80, 220)), "portal-cube-bg": portal((60, 170, 220)),
    }.get(name)


def passage_paint(body, posts, colour, half):
    """The portal's frame: its posts, and between them the opening in a haze of its colour."""
    def paint(x, y):
        drawn = posts(x, y)
        if drawn:
            return drawn
        lx, ly = body.local(x, y)
        if abs(lx) >= half or abs(ly) >= 24:
            return None
        return rgba(mix(colour, (255, 255, 255), 0.3), int(200 * (1 - (ly / 24) ** 2)))
    return paint


def edge_paint(rock, w, h):
    """An edge piece: the side toward the play area (the frame's foot) is grass or rock rim, the
    rest earth or stone. The floor row turns the piece over, so its rim faces up into play."""
    def paint(x, y):
        rim = 12 + 3 * wave(x, 32)
        if rock:
            if y < rim:
                return rgba((120, 116, 124))
            return rgba(shade((86, 80, 88), 0.85 if (int(x / 20) + int(y / 14)) % 2 else 1.0))
        if y < rim - 6 and (x % 8) < 4:
            return None
        if y < rim:
            return rgba((84, 170, 62))
        return rgba(shade((122, 84, 52), 0.88 if (int(x / 16) + int(y / 16)) % 2 else 1.0))
    return paint


def glow_paint(colour, w, h, strength=255):
    def paint(x, y):
        d = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        if d >= 1:
            return None
        return rgba(mix(colour, (255, 255, 255), 1 - d * 2), int(strength * (1 - d) ** 2))
    return paint


def twinkle_paint(w, h):
    """A menu highlight's particle: a soft white glow at the centre with four thin rays along the
    axes that fade towards the frame's edge, warm at their tips."""
    def paint(x, y):
        u = (x - w / 2) / (w / 2)
        v = (y - h / 2) / (h / 2)
        d = math.hypot(u, v)
        if d >= 1:
            return None
        glow = (1 - d) ** 3
        ray = max(max(0.0, 1 - abs(v) * 9) * (1 - abs(u)), max(0.0, 1 - abs(u) * 9) * (1 - abs(v))) ** 1.5
        alpha = min(1.0, glow + ray)
        if alpha <= 0:
            return None
        return rgba(mix((255, 220, 150), (255, 255, 255), 1 - d * 1.5), int(255 * alpha))
    return paint


def wisp_paint(w, h):
    """A puff of air: a white disc, full in its inner half and fading to clear at its rim."""
    def paint(x, y):
        d = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        if d >= 1:
            return None
        return rgba((255, 255, 255), int(255 * min(1.0, 2 * (1 - d))))
    return paint


def band_paint(colour, w, h, alpha=220):
    """A light strip across the frame, brightest in the middle row (the portal's and button's lights)."""
    def paint(x, y):
        d = abs(y - h / 2) / (h / 2)
        a = int(alpha * max(0.0, 1 - d * d))
        return rgba(mix(colour, (255, 255, 255), 0.5 - d), a) if a else None
    return paint


def mask_paint(w, h):
    def paint(x, y):
        if abs(y - h / 2) > h / 2 - 4:
            return None
        return (10, 8, 24, 230)
    return paint


def beam_paint(colour, w, h):
    """The beam's texture: across x a white core fading through the colour to clear, alike on every row."""
    def paint(x, y):
        d = abs(x - w / 2) / (w / 2)
        a = int(255 * max(0.0, 1 - d * d))
        core = max(0.0, 1 - d * 3)
        return (tuple(int(c + (255 - c) * core) for c in colour) + (a,)) if a else None
    return paint


# ---------------------------------------------------------------------------------------------
# The avatar and its eyes. The body sprite is drawn at a quarter of its frame, so the frame is as
# large as the avatar's own body list ("avatar-1") and the eyes it carries are four times their
# size in play too.

AVATAR_COLOURS = {"pip": (250, 200, 50), "pip-2": (240, 70, 170), "pip-3": (110, 200, 60),
                  "pip-4": (250, 140, 50), "pip-5": (60, 200, 210)}


def avatar_body(colour, w, h):
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 1

    def paint(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d > r:
            return None
        if d > r - 5:
            return rgba((40, 30, 30))
        # The beak points right, the way the avatar flies.
        if dx > r * 0.55 and abs(dy + 6) < (r - dx) * 0.9 + 2:
            return rgba((245, 120, 30) if dy > -6 else (210, 90, 20))
        belly = (dx - 10) ** 2 / (r * 0.7) ** 2 + (dy + 30) ** 2 / (r * 0.5) ** 2 < 1
        if belly:
            return rgba(mix(colour, (255, 255, 240), 0.6))
        return rgba(shade(colour, 1.0 + 0.3 * (dy - dx) / (2 * r)))
    return paint


def wing_paint(colour, w, h):
    """A wing growing up from its foot (the sprite hangs on its lower middle), feathers as stripes."""
    def paint(x, y):
        t = y / h
        half = (w / 2 - 3) * math.sin(math.pi * min(1.0, t * 1.1)) ** 0.6
        dx = x - w / 2 - 6 * t
        if abs(dx) > half or t > 0.97:
            return None
        if abs(dx) > half - 4:
            return rgba((40, 30, 30))
        feather = (y + dx * 0.5) % 18 < 2.5
        return rgba(shade(mix(colour, (255, 255, 255), 0.45), 0.8 if feather else 1.0))
    return paint


def eye_paint(sleepy, w, h):
    cx, cy, r = w / 2, h / 2, w / 2 - 2

    def paint(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d > r:
            return None
        if sleepy and dy > r * 0.1:
            return rgba((40, 30, 30)) if dy < r * 0.1 + 3 else None
        if d > r - 2.5:
            return rgba((30, 25, 25))
        if math.hypot(dx - 4, dy - 1) < r * 0.48:
            if math.hypot(dx - 1, dy - 4) < r * 0.16:
                return rgba((255, 255, 255))
            return rgba((20, 20, 30))
        return rgba((252, 252, 250))
    return paint


def patch_paint(w, h):
    """The patch behind the eye: white, so that the player's colour it is tinted with shows around
    the eye, with a dark rim."""
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        r = w / 2 - 1
        if d > r:
            return None
        return rgba((60, 60, 60)) if d > r - 3 else rgba((255, 255, 255))
    return paint


# ---------------------------------------------------------------------------------------------
# The items: a ball of the kind's colour with the kind's sign on it.

ITEM_BALLS = {
    "item-heavy": (90, 90, 120), "item-light": (225, 235, 255), "item-speed": (250, 150, 40),
    "item-slow": (80, 130, 220), "item-superball": (240, 60, 160), "item-sticky": (110, 200, 60),
    "item-fastforward": (250, 220, 50), "item-slowmotion": (150, 90, 220),
    "item-rollforward": (50, 200, 200), "item-rollbackward": (210, 110, 60),
    "item-clone": (240, 240, 240), "item-superclone": (250, 190, 225), "item-star": (240, 200, 40),
    "item-big": (200, 80, 80),  # the test-play counter of big avatars
}


def item_sign(name, u, v):
    """True where the kind's sign covers the point (u, v in -1..1 across the ball)."""
    if name == "item-heavy":
        return abs(u) < 0.45 and -0.45 < v < 0.2 or math.hypot(u, v - 0.35) < 0.2 and math.hypot(u, v - 0.35) > 0.08
    if name == "item-light":
        return abs(u + v) < 0.12 and abs(u - v) < 1.0 or (abs(u - v) < 0.5 and abs(u + v - 0.15 * (u - v)) < 0.35
                                                         and u - v > -0.2)
    if name in ("item-speed", "item-fastforward"):
        count = 1 if name == "item-speed" else 2
        for k in range(count):
            shift = (k - (count - 1) / 2) * 0.5
            if abs(abs(v) - (0.5 - (u - shift))) < 0.14 and u - shift < 0.5 and u - shift > -0.1:
                return True
        return False
    if name == "item-slow":
        r = math.hypot(u, v)
        a = math.atan2(v, u) % (2 * math.pi)
        return abs(r - (0.12 + 0.08 * a)) < 0.07
    if name == "item-superball":
        a = math.atan2(v, u)
        return math.hypot(u, v) < 0.25 + 0.3 * abs(math.cos(2.5 * a))
    if name == "item-sticky":
        return v < 0.1 and (abs(u) < 0.55 and v > -0.15 or abs(u + 0.3) < 0.1 and v > -0.6 or
                            abs(u - 0.2) < 0.1 and v > -0.45)
    if name == "item-slowmotion":
        return abs(v) < 0.6 and abs(u) < abs(v) * 0.8 + 0.05 and abs(u) > abs(v) * 0.8 - 0.12 or abs(abs(v) - 0.6) < 0.08 and abs(u) < 0.5
    if name in ("item-rollforward", "item-rollbackward"):
        r = math.hypot(u, v)
        a = math.degrees(math.atan2(v, u)) % 360
        tip = (0.55, -0.05) if name == "item-rollforward" else (-0.55, -0.05)
        head = abs(u - tip[0]) < 0.2 and abs(v - tip[1]) < 0.2 - abs(u - tip[0]) * 0.2
        return abs(r - 0.5) < 0.1 and 20 < a < 340 if name == "item-rollforward" else \
            (abs(r - 0.5) < 0.1 and not (160 < a < 200)) or head
    if name in ("item-clone", "item-superclone"):
        spots = [(-0.3, 0.0), (0.3, 0.0)] if name == "item-clone" else [(-0.35, -0.15), (0.35, -0.15), (0.0, 0.35)]
        return any(abs(math.hypot(u - a, v - b) - 0.2) < 0.07 for a, b in spots)
    if name == "item-star":
        a = math.atan2(v, u)
        return math.hypot(u, v) < 0.3 + 0.35 * max(0.0, math.cos(2.5 * a))
    if name == "item-big":
        return abs(u) < 0.12 or abs(v) < 0.12
    return False


def item_paint(name, w, h):
    base = name[:-4]
    colour = ITEM_BALLS.get(base)
    c = w / 2

    def ball(x, y):
        u, v = (x - c) / c, (y - c) / c
        d = math.hypot(u, v)
        if d > 1:
            return None
        if d > 0.88:
            return rgba((30, 30, 40))
        light = sum(colour) > 600
        if item_sign(base, u / 0.85, v / 0.85):
            return rgba((40, 40, 60) if light else (255, 255, 255))
        return rgba(shade(colour, 1.15 - 0.35 * ((u - v) / 2 + 0.5)))

    def overlay(x, y):
        u, v = (x - c) / c, (y - c) / c
        d = math.hypot(u, v)
        if base in ("item-heavy-glow", "item-light-glow"):
            if 0.82 <= d <= 1:
                return (255, 255, 255, 200) if "light" in base else (40, 40, 60, 220)
            return None
        if base == "item-speed-trail":
            if (abs(v) < 0.08 or abs(abs(v) - 0.35) < 0.06) and abs(u) < 0.8:
                return (255, 255, 230, 255)
            return None
        if base == "item-slow-shell":
            if v > 0 and 0.6 <= d <= 0.95:
                return (40, 60, 120, 255)
            return None
        if base == "item-clone-ring":
            return (20, 20, 20, 255) if d <= 1 else None
        if base == "item-roll-glow":
            return (255, 255, 200, 255) if d <= 1 else None
        if base == "item-clone-star":
            return (255, 220, 40, 255) if abs(u) + abs(v) <= 1 or d <= 0.5 else None
        return None

    return ball if colour else overlay


# ---------------------------------------------------------------------------------------------
# The times of day.

TIMES = {
    # leaf colour, sky at the top, sky at the horizon, far fields, stone, cloud colour, cloud alpha
    "dawn": ((120, 170, 90), (96, 110, 180), (250, 180, 150), (150, 120, 140), (170, 150, 160), (255, 220, 220), 220),
    "day": ((90, 170, 70), (70, 140, 230), (190, 225, 250), (120, 170, 110), (150, 150, 150), (250, 250, 255), 230),
    "dusk": ((150, 120, 60), (70, 50, 110), (240, 140, 80), (110, 80, 90), (130, 100, 90), (240, 190, 160), 220),
    "night": ((50, 80, 90), (10, 14, 40), (40, 50, 100), (30, 40, 60), (70, 70, 100), (110, 110, 150), 170),
}


def sky_colour(time, t):
    """The sky t of the way up from the horizon (0) to the top (1)."""
    _, top, horizon, *_ = TIMES[time]
    return mix(horizon, top, t ** 0.8)


def ground_panel(time, w, h):
    """The ground layer's piece: earth and grass at its foot (the level's floor sits at its lower
    quarter metre) and far fields over them, hazy with the horizon's colour, clear above. Its left
    and right sides meet, as the pieces are laid end to end."""
    leaf, _, _, fields, *_ = TIMES[time]
    earth, dark_earth = rgba(shade((118, 82, 50), 1.0)), rgba(shade((118, 82, 50), 0.88))
    grass_colour = rgba(leaf)
    horizon = sky_colour(time, 0.0)
    columns = {}  # the heights of the grass and the hills in each column, worked out once

    def paint(x, y):
        heights = columns.get(x)
        if heights is None:
            grass = 100 + 4 * wave(x, 64) + 2 * wave(x, 16)
            hill = grass + 24 + 12 * wave(x, 256, 0.1) + 6 * wave(x, 128, 0.3)
            heights = columns[x] = (grass, hill)
        grass, hill = heights
        if y < grass - 8:
            return dark_earth if (int(x / 16) + int(y / 16)) % 2 else earth
        if y < grass:
            return grass_colour
        if y < hill:
            return rgba(mix(fields, horizon, 0.2 * (y - grass) / 42))
        return None
    return paint


# Where the horizon lies in the sky piece, in points above its foot: the levels lay the piece 3 m
# below the ground, so that its lower part stays under the ground at any height the camera takes.
SKY_HORIZON = 192


def sky_panel(time, w, h):
    """The sky piece: the horizon's colour up to the horizon, then the sky's colour up to its top;
    the same in every column, so that pieces laid side by side or over each other show no seam."""
    rows = {}  # the sky's colour of each row, worked out once

    def paint(x, y):
        t = max(0.0, (y - SKY_HORIZON) / (h - SKY_HORIZON))
        if time == "night" and t > 0.2 and ((int(x * 2) * 73856093) ^ (int(y * 2) * 19349663)) % 641 == 0:
            return rgba((240, 240, 255))
        colour = rows.get(y)
        if colour is None:
            colour = rows[y] = rgba(sky_colour(time, t))
        return colour

    def row(xs, y):
        # The same colour all along the row, but for the night's stars.
        if time == "night":
            return [paint(x, y) for x in xs]
        return [paint(xs[0], y)] * len(xs)
    paint.row = row
    return paint


def scenery_paint(time, frame, w, h):
    leaf, _, _, fields, stone, cloud_colour, cloud_alpha = TIMES[time]
    dark = shade(leaf, 0.6)

    def inside(x, y, cx, cy, rx, ry):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0

    def bush(x, y):
        if inside(x, y, 48, 22, 46, 22) or inside(x, y, 34, 34, 22, 20) or inside(x, y, 62, 38, 24, 22):
            return rgba(leaf if y > 28 else dark)
        return None

    def rock(x, y):
        if inside(x, y, 32, 18, 30, 18):
            return rgba(stone if x - y < 16 else shade(stone, 0.75))
        return None

    def tree(x, y):
        if inside(x, y, 24, 136, 23, 54):
            return rgba(leaf if x < 24 else dark)
        if 20 <= x < 28 and y < 96:
            return rgba((110, 70, 40))
        return None

    def cloud(x, y):
        if inside(x, y, 80, 24, 76, 22) or inside(x, y, 60, 36, 36, 24) or inside(x, y, 100, 38, 30, 22):
            return rgba(cloud_colour, cloud_alpha)
        return None

    hill_colour = rgba(mix(fields, shade(leaf, 0.5), 0.5))
    hill_tops = {}  # the hills' height in each column, worked out once

    def hills(x, y):
        top = hill_tops.get(x)
        if top is None:
            top = hill_tops[x] = 40 + 36 * math.sin(math.pi * x / 256.0) + 8 * math.sin(6 * math.pi * x / 256.0)
        return hill_colour if y <= top else None

    return {"bush.png": bush, "rock.png": rock, "tree.png": tree, "cloud.png": cloud,
            "hills-far.png": hills, "ground.png": ground_panel(time, w, h),
            "sky.png": sky_panel(time, w, h)}.get(frame)


# ---------------------------------------------------------------------------------------------
# The markers of the forces: the gravity changer and the time scape (in play, each with an overlay
# that lights up while it acts), and the editor's handles of the fan, the magnet and the area
# trigger. Each a paint function over the frame's points, y from the foot.

def marker_art(name, w, h):
    cx, cy, r = w / 2, h / 2, min(w, h) / 2

    def polar(x, y):
        return math.hypot(x - cx, y - cy) / r, math.atan2(y - cy, x - cx)

    def gravity_changer(x, y):
        d, _ = polar(x, y)
        if d > 1:
            return None
        if d > 0.84:
            return rgba((60, 40, 110))
        # An arrow pointing up the changer's axis, the way it turns gravity.
        u, v = (x - cx) / r, (y - cy) / r
        if (-0.16 < u < 0.16 and -0.6 < v < 0.2) or (0.2 <= v < 0.65 and abs(u) < (0.65 - v) * 1.1):
            return rgba((250, 245, 255))
        return rgba(mix((120, 90, 200), (70, 50, 140), d))

    def timescape(x, y):
        d, a = polar(x, y)
        if d > 1:
            return None
        if d > 0.84:
            return rgba((40, 90, 110))
        u, v = (x - cx) / r, (y - cy) / r
        # Twelve ticks on the dial and two hands, at ten past two.
        tick = d > 0.66 and abs(((a * 6 / math.pi) + 0.5) % 1.0 - 0.5) < 0.12
        hour = 0 <= u * 0.8 + v * 0.6 < 0.45 and abs(u * 0.6 - v * 0.8) < 0.07
        minute = 0 <= -u * 0.35 + v * 0.94 < 0.68 and abs(u * 0.94 + v * 0.35) < 0.05
        if tick or hour or minute or d < 0.09:
            return rgba((30, 50, 60))
        return rgba(mix((235, 250, 250), (170, 220, 230), d))

    def fan(x, y):
        d, a = polar(x, y)
        if d > 1:
            return None
        if d < 0.22:
            return rgba((70, 70, 80))
        blade = (a * 3 / (2 * math.pi) + d * 0.25) % 1.0 < 0.42
        if blade and d < 0.95:
            return rgba(mix((200, 215, 230), (120, 140, 160), d))
        return rgba((60, 90, 120), 90) if d > 0.9 else None

    def magnet(x, y):
        u, v = (x - cx) / r, (y - cy) / r
        d = math.hypot(u, v + 0.1)
        if v > -0.1 and 0.35 < d < 0.9:
            return rgba((210, 40, 40))
        if -0.75 <= v <= -0.1 and (0.35 < abs(u) < 0.9):
            return rgba((225, 225, 230) if v < -0.45 else (210, 40, 40))
        return None

    def emitter(x, y):
        # A round hatch with three darts flying out of it upwards.
        d, _ = polar(x, y)
        u, v = (x - cx) / r, (y - cy) / r
        for du in (-0.45, 0.0, 0.45):
            if 0.1 <= v < 0.8 and abs(u - du) < (0.8 - v) * 0.35:
                return rgba((250, 170, 40))
        if v < 0.1 and d <= 0.9:
            return rgba((40, 60, 70)) if d > 0.75 else rgba(mix((120, 150, 160), (70, 90, 100), d))
        return None

    def area(x, y):
        d, a = polar(x, y)
        if 0.78 < d <= 1 and (a * 8 / math.pi) % 2 < 1.2:
            return rgba((250, 210, 40))
        if d < 0.3:
            return rgba((250, 210, 40), 200)
        return None

    return {"gravity-changer.png": gravity_changer, "timescape.png": timescape,
            "gravity-detail.png": glow_paint((170, 130, 255), w, h),
            "timescape-detail.png": glow_paint((110, 230, 255), w, h),
            "blow-vacuum.png": fan, "magnet.png": magnet, "object-emitter.png": emitter,
            "trigger-area.png": area}.get(name)


def magnet_paint(w, h):
    """The magnet in play, the one picture of its effect: a red horseshoe, its open end down, with
    silver poles, a dark rim that keeps it apart from every sky and sparks jumping between the
    poles. Clear at the frame's edges."""
    cx, cy, r = w / 2, h / 2, min(w, h) / 2

    def horseshoe(u, v, grow):
        if v > 0.08:
            return 0.32 - grow < math.hypot(u, v - 0.08) < 0.76 + grow
        return -0.76 - grow <= v and 0.32 - grow < abs(u) < 0.76 + grow

    def spark(u, v):
        # Two zigzags across the gap between the poles.
        tooth = abs((u * 7) % 2 - 1) - 0.5
        return abs(u) < 0.3 and any(abs(v - base - 0.12 * tooth) < 0.05 for base in (-0.42, -0.62))

    def paint(x, y):
        u, v = (x - cx) / r, (y - cy) / r
        if horseshoe(u, v, 0.0):
            if v < -0.4:
                return rgba(mix((245, 245, 250), (150, 150, 165), (abs(u) - 0.32) / 0.44))
            # Lit from the upper left.
            light = 0.5 + 0.5 * (-u * 0.6 + v * 0.8)
            return rgba(mix((150, 20, 25), (240, 70, 60), max(0.0, min(1.0, light))))
        if horseshoe(u, v, 0.1):
            return rgba((35, 20, 25))
        if spark(u, v):
            return rgba((255, 240, 120))
        return None
    return paint


# ---------------------------------------------------------------------------------------------
# The frames without art of their own: a block with cut corners and a band across its middle.

def block_paint(colour, index, w, h, alpha=255):
    band = rgba(tuple(min(255, c + 40 + 25 * (index % 4)) for c in colour), alpha)
    fill = rgba(colour, alpha)

    def paint(x, y):
        if min(x, w - x) + min(y, h - y) < 4:
            return None
        return band if abs(y - h / 2) < h / 8 else fill
    return paint


def pause_menu_paint(frame, w, h):
    """The pause menus' pieces: a panel, buttons with a light rim, an egg, an arrow, switches, the
    volume track and knob; None for the other frames."""
    def box(fill, rim, radius, alpha=255):
        def paint(x, y):
            dx = max(radius - x, x - (w - radius), 0)
            dy = max(radius - y, y - (h - radius), 0)
            if math.hypot(dx, dy) > radius:
                return None
            edge = min(x, w - x, y, h - y)
            return rgba(rim if edge < 2 else fill, alpha)
        return paint

    def egg(fill):
        def paint(x, y):
            u, v = (x - w / 2) / (w / 2), (y - h * 0.45) / (h * 0.55)
            return rgba(fill) if u * u + v * v * (1.0 - 0.25 * v) <= 1.0 else None
        return paint

    if frame == "pause-panel.png":
        return box((52, 46, 58), (150, 130, 110), 12, 235)
    if frame == "pause-button.png":
        return box((96, 150, 84), (220, 235, 200), 10)
    if frame == "pause-button-off.png":
        return box((90, 86, 92), (150, 146, 152), 10)
    if frame == "icon-button.png":
        return box((96, 120, 160), (220, 230, 245), 12)
    if frame == "badge.png":
        return box((220, 60, 50), (255, 230, 220), 10)
    if frame == "egg.png":
        return egg((254, 217, 175))
    if frame == "egg-empty.png":
        return egg((90, 80, 70))
    if frame == "tip-arrow.png":
        return lambda x, y: rgba((254, 217, 175)) if abs(y - h / 2) <= (w - x) * h / (2 * w) else None
    if frame in ("properties-on.png", "properties-off.png"):
        on = frame == "properties-on.png"
        knob = w * 0.75 if on else w * 0.25

        def switch(x, y):
            if math.hypot(x - knob, y - h / 2) < h * 0.4:
                return rgba((245, 240, 230))
            return box((96, 150, 84) if on else (90, 86, 92), (200, 200, 200), h / 2)(x, y)
        return switch
    if frame == "sound-slider-bg.png":
        return box((120, 110, 100), (200, 190, 170), h / 2)
    if frame == "sound-slider-button.png":
        return lambda x, y: rgba((254, 217, 175)) if math.hypot(x - w / 2, y - h / 2) < w / 2 else None
    if frame == "pause-frame.png":
        # An outline over the level's picture.
        return lambda x, y: rgba((200, 200, 200)) if min(x, w - x, y, h - y) < 3 else None
    return None


def handle_paint(colour, ring, w, h):
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        if d > w / 2:
            return None
        return rgba(ring if d > w / 2 * 0.75 else colour)
    return paint


HANDLES = {
    "editor-blackpoint.png": ((0, 0, 0), (255, 255, 255)),
    "editor-cp-start-2.png": ((60, 200, 80), (255, 255, 255)),
    "editor-cp-checkpoint-2.png": ((240, 200, 40), (255, 255, 255)),
    "editor-cp-end-2.png": ((220, 60, 60), (255, 255, 255)),
    "start-2.png": ((60, 120, 230), (255, 255, 255)),
    "start-3.png": ((200, 80, 200), (255, 255, 255)),
    "start-4.png": ((240, 140, 40), (255, 255, 255)),
    "group-icon.png": ((230, 230, 230), (40, 40, 40)),
}

def rounded_paint(fill, edge, w, h, radius=None):
    """A filled box with rounded corners and an edge two points wide."""
    r = min(w, h) / 2 if radius is None else radius

    def paint(x, y):
        dx = max(r - x, x - (w - r), 0)
        dy = max(r - y, y - (h - r), 0)
        d = math.hypot(dx, dy)
        if d > r:
            return None
        inner = min(x, w - x, y, h - y)
        return rgba(edge if d > r - 2 or inner < 2 else fill)
    return paint


def thumb_paint(w, h):
    """The volume slider's knob: a light disc with a dark ring."""
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        if d > w / 2:
            return None
        return rgba((60, 60, 70) if d > w / 2 - 2 else (240, 235, 225))
    return paint


def bird_paint(w, h):
    """A small blue bird badge, the social button beside a credited name."""
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        if d > w / 2:
            return None
        body = math.hypot((x - w * 0.52) / 1.3, y - h * 0.45) < w * 0.22
        return rgba((255, 255, 255) if body else (70, 160, 230))
    return paint


# The option screens' controls: the volume slider, the on/off switches, the scroll bar thumb and the
# social button of the credits.
OPTION_FRAMES = {
    "sound-slider-bg.png": lambda w, h: rounded_paint((90, 90, 100), (40, 40, 48), w, h),
    "sound-slider-button.png": thumb_paint,
    "properties-off.png": lambda w, h: rounded_paint((110, 60, 60), (40, 30, 30), w, h),
    "properties-on.png": lambda w, h: rounded_paint((80, 190, 90), (30, 60, 30), w, h),
    "scrollbar.png": lambda w, h: rounded_paint((200, 200, 200), (200, 200, 200), w, h),
    "twitter.png": bird_paint,
    # The dots of a choice field: the light ones of the items, the dark marker of the chosen one.
    "round-indicator-light.png": lambda w, h: disc_paint((235, 235, 225), w, h, (150, 150, 140)),
    "round-indicator-dark.png": lambda w, h: disc_paint((70, 70, 80), w, h, (30, 30, 36)),
}

# The language rows: each language a colour of its own; "-1" is the wide name plate, "-2" the small
# badge on its left.
LANGUAGE_COLOURS = [
    (200, 60, 60), (60, 90, 200), (60, 170, 80), (230, 190, 50), (220, 120, 40), (90, 160, 230),
    (210, 40, 40), (240, 240, 240), (70, 70, 160), (150, 60, 160), (40, 160, 120), (180, 110, 70),
]


# Each language's own name on its plate, in a small block font of five by seven cells.
LANGUAGE_NAMES = ["ENGLISH", "FRANCAIS", "ITALIANO", "DEUTSCH", "ESPANOL", "SUOMI", "ZHONGWEN", "NIHONGO",
                  "HANGUGEO", "RUSSKIJ", "PORTUGUES", "CESTINA"]
BLOCK_FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}


def language_paint(index, w, h):
    colour = LANGUAGE_COLOURS[(index // 2) % len(LANGUAGE_COLOURS)]
    if index % 2 == 1:
        return rounded_paint(colour, (255, 255, 255), w, h)
    plate = rounded_paint(shade(colour, 0.55), colour, w, h, 6)
    name = LANGUAGE_NAMES[(index // 2) % len(LANGUAGE_NAMES)]
    cell = min((w - 16) / (len(name) * 6 - 1), (h - 12) / 7)
    left = (w - cell * (len(name) * 6 - 1)) / 2
    bottom = (h - cell * 7) / 2

    def paint(x, y):
        column = int((x - left) // cell)
        row = 6 - int((y - bottom) // cell)
        if 0 <= row < 7 and 0 <= column < len(name) * 6 and x >= left and y >= bottom:
            letter, dot = divmod(column, 6)
            glyph = BLOCK_FONT.get(name[letter])
            if glyph and dot < 5 and glyph[row][dot] == "1":
                return rgba((255, 255, 255))
        return plate(x, y)
    return paint


def credits_paint(bottom, w, h):
    """The credits' pictures: a row of three winged shapes against a soft glow (the top one rising,
    the bottom one resting on a ground line)."""
    centres = [(w * (0.3 + 0.2 * k), h * (0.5 if not bottom else 0.3) + (k % 2) * h * 0.08) for k in range(3)]
    shape, wing, ground_colour = rgba((250, 240, 220)), rgba((200, 190, 170)), rgba((70, 90, 60))

    def paint(x, y):
        ground = bottom and y < h * 0.12
        for cx, cy in centres:
            if math.hypot((x - cx) / 1.2, y - cy) < h * 0.12:
                return shape
            if abs(y - cy - h * 0.05) < h * 0.03 and abs(x - cx) < h * 0.25:
                return wing
        if ground:
            return ground_colour
        glow = max(0.0, 1.0 - math.hypot(x - w / 2, y - h / 2) / (w / 2))
        return rgba((255, 220, 150), int(120 * glow)) if glow > 0 else None
    return paint


SHEET_COLOURS = {
    "obstacles/obstacles": (120, 110, 100), "UI Assets/UI-Assets": (80, 80, 90), "UI Assets/menu-box": (60, 60, 70),
    "editor/usercontent": (100, 150, 100), "controller-keyboard-anim": (230, 230, 240),
    "controller-pc-anim": (230, 240, 230), "particles/particle-sheet": (255, 230, 180),
    "tod/shared/glow": (255, 220, 150),
}


ACHIEVEMENT_COLOURS = {
    "clones_killed": (200, 70, 60), "clones_saved": (70, 170, 90), "day_1_cleared": (230, 180, 60),
    "day_1_dawn_cleared": (240, 150, 120), "day_1_noon_cleared": (250, 220, 90),
    "day_1_dusk_cleared": (190, 110, 170), "eggs": (240, 235, 210), "mp_played": (80, 140, 220),
    "special": (150, 100, 220), "secret": (90, 90, 100),
}


def medal_paint(colour, index, w, h):
    """An achievement icon: a disc with a light rim and, inside, a star of index % 5 + 3 points."""
    cx, cy, radius = w / 2, h / 2, min(w, h) / 2 - 1
    points = index % 5 + 3
    rim, star = rgba(shade(colour, 1.35)), rgba((255, 255, 245))
    fills = {}  # the disc's colour in each row, worked out once

    def paint(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d > radius:
            return None
        if d > radius * 0.86:
            return rim
        angle = math.atan2(dy, dx) + math.pi / 2
        reach = radius * (0.42 + 0.2 * math.cos(angle * points))
        if d < reach:
            return star
        fill = fills.get(y)
        if fill is None:
            fill = fills[y] = rgba(shade(colour, 0.85 + 0.3 * (y / h)))
        return fill
    return paint


def secret_paint(w, h):
    """The hidden achievements' icon: a dark disc with a question mark."""
    cx, cy, radius = w / 2, h / 2, min(w, h) / 2 - 1

    def paint(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > radius:
            return None
        u, v = (x - cx) / radius, (y - cy) / radius
        hook = 0.12 <= math.hypot(u, v - 0.22) <= 0.34 and not (u < 0 and v < 0.22)
        stem = abs(u) < 0.11 and -0.3 < v < 0.0
        dot = math.hypot(u, v + 0.5) < 0.12
        if hook or stem or dot:
            return rgba((235, 235, 240))
        return rgba((60, 60, 72) if d < radius * 0.86 else (140, 140, 150))
    return paint


def new_badge_paint(w, h):
    """The "new" badge: a red pill with a white star."""
    def paint(x, y):
        r = h / 2
        ex = min(max(x, r), w - r)
        if math.hypot(x - ex, y - r) > r:
            return None
        d = math.hypot(x - w / 2, y - h / 2)
        angle = math.atan2(y - h / 2, x - w / 2) + math.pi / 2
        if d < h * 0.36 * (0.55 + 0.45 * math.cos(angle * 5)):
            return rgba((255, 255, 255))
        return rgba((220, 40, 40))
    return paint


def notify_paint(pack, w, h):
    """The banner icons: two players side by side (new multiplayer levels), or a box with a sun
    over it (a new level pack)."""
    def paint(x, y):
        u, v = x / w, y / h
        if pack:
            if 0.15 < u < 0.85 and 0.1 < v < 0.55:
                return rgba((170, 120, 70) if 0.45 < u < 0.55 or v > 0.48 else (200, 150, 90))
            if math.hypot(u - 0.5, v - 0.75) < 0.17:
                return rgba((255, 210, 80))
            return None
        for cx, colour in ((0.34, (80, 140, 230)), (0.66, (230, 110, 80))):
            if math.hypot(u - cx, v - 0.62) < 0.16 or (abs(u - cx) < 0.2 and 0.1 < v < 0.45):
                return rgba(colour)
        return None
    return paint


def replay_and_join_frames():
    """The replay controls' frames (slider track, play and pause thumbs, key-moments star, restart
    ring) and the join panel's corner and dash, in white where the game tints them: each a paint
    function over the frame's pixels at content scale 2, y counted from the top."""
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
        "sliderBackground.png": track,
        "replay-pause.png": disc(48, pause_bars),
        "replay-play.png": disc(48, play_arrow),
        "highlightReplayButtonOn.png": star,
        "restart-icon.png": ring,
        "mp-start-bg.png": corner,
        "mp-start-bg-2.png": lambda x, y: (255, 255, 255, 255),
    }


REPLAY_AND_JOIN = replay_and_join_frames()


# -- The level-end map's frames (its dots, portals and glow), in white where the map fades them.

def map_frames():
    """The map's level dot, pack portal and glow: each a paint function over the frame's pixels at
    content scale 2, y counted from the top."""
    def dot(x, y):
        d = ((x - 11.5) ** 2 + (y - 11.5) ** 2) ** 0.5
        return (255, 255, 255, 255) if d <= 9.5 else None

    def portal(x, y):
        d = ((x - 21.5) ** 2 + (y - 21.5) ** 2) ** 0.5
        if 13 <= d <= 20:
            return (190, 170, 255, 255)
        return (255, 255, 255, 255) if d <= 7 else None

    def glow(x, y):
        d = ((x - 47.5) ** 2 + (y - 47.5) ** 2) ** 0.5 / 48.0
        return (255, 250, 220, int(255 * (1 - d) ** 2)) if d < 1 else None

    return {"meta-basic.png": dot, "meta-portal.png": portal, "meta-glow.png": glow}


MAP_FRAMES = map_frames()


# -- The level packs' and the level selection's frames: the pack pictures, the level thumbnails of
# -- each time of day, the time-of-day thumbnails, the page dots, eggs, clone icons and card panels.

PACK_SCENES = {0: "dawn", 1: "day", 2: "dusk", 3: "night", 4: "day", 1000: "dusk"}
THUMB_TIMES = {0: "dawn", 1: "day", 2: "dusk", 3: "night"}


def landscape_paint(time, w, h, seed, framed=True):
    """A small landscape of the time of day: its sky, a sun or moon, two rows of hills, in a dark
    frame; seed moves the hills and the light so that neighbouring pictures differ."""
    _, top, horizon, fields, *_ = TIMES[time]
    leaf = TIMES[time][0]
    light = (250, 250, 230) if time == "night" else (255, 240, 180)
    sx, sy = w * (0.25 + 0.5 * ((seed * 37) % 100) / 100.0), h * 0.72
    frame_colour, near_colour, far_colour, light_colour = (rgba((48, 30, 22)), rgba(shade(leaf, 0.8)),
                                                           rgba(fields), rgba(light))
    columns = {}  # the heights of the two rows of hills in each column, worked out once

    def paint(x, y):
        border = min(x, w - x, y, h - y)
        if framed and border < 3:
            return frame_colour
        heights = columns.get(x)
        if heights is None:
            far = h * (0.38 + 0.08 * math.sin(x / w * 6.0 + seed))
            near = h * (0.22 + 0.07 * math.sin(x / w * 9.0 + seed * 2.0 + 1.0))
            heights = columns[x] = (far, near)
        far, near = heights
        if y < near:
            return near_colour
        if y < far:
            return far_colour
        if math.hypot(x - sx, y - sy) < h * 0.1:
            return light_colour
        return rgba(mix(horizon, top, min(1.0, (y - far) / max(1.0, h - far))))
    return paint


def coming_soon_paint(w, h):
    def paint(x, y):
        if min(x, w - x, y, h - y) < 3:
            return rgba((48, 30, 22))
        if abs((x - w / 2) - (y - h / 2)) < 5 or abs((x - w / 2) + (y - h / 2)) < 5:
            return rgba((120, 110, 100))
        return rgba((70, 64, 60))
    return paint


def disc_paint(colour, w, h, rim=None):
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        r = min(w, h) / 2 - 0.5
        if d > r:
            return None
        return rgba(rim if rim and d > r - 2 else colour)
    return paint


def egg_paint(filled, w, h):
    def paint(x, y):
        u = (x - w / 2) / (w / 2 - 0.5)
        v = (y - h * 0.45) / (h * 0.55 - 0.5)
        v = v * (0.85 if v > 0 else 1.1)
        d = u * u + v * v
        if d > 1.0:
            return None
        if not filled:
            return rgba((150, 130, 110), 255 if d > 0.6 else 60)
        return rgba((255, 245, 225) if d < 0.5 else (235, 215, 180))
    return paint


def clone_icon_paint(coop, w, h):
    body = (120, 200, 255) if coop else (250, 210, 80)

    def paint(x, y):
        d = math.hypot(x - w / 2, y - h * 0.45)
        if d > min(w, h) * 0.42:
            return None
        for ex in (w * 0.38, w * 0.62):
            if math.hypot(x - ex, y - h * 0.55) < w * 0.08:
                return rgba((30, 30, 40))
        return rgba(body)
    return paint


def podium_paint(w, h):
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        if d > min(w, h) / 2 - 1:
            return None
        u, v = x / w, y / h
        bars = ((0.22, 0.40, 0.45), (0.40, 0.60, 0.70), (0.60, 0.78, 0.35))
        if any(a < u < b and 0.2 < v < top for a, b, top in bars):
            return rgba((255, 245, 225))
        return rgba((150, 90, 50))
    return paint


def panel_paint(colour, w, h, edge=(48, 30, 22)):
    def paint(x, y):
        border = min(x, w - x, y, h - y)
        if border < 1:
            return None
        return rgba(edge if border < 2.5 else colour, 235)
    return paint


PACK_UI_FRAMES = {
    "apple-ball-on.png": lambda w, h: disc_paint((230, 60, 50), w, h, (120, 20, 20)),
    "apple-ball-off.png": lambda w, h: disc_paint((120, 100, 90), w, h, (60, 50, 45)),
    "separator.png": lambda w, h: (lambda x, y: rgba((255, 255, 255))),
    "level-pack-new.png": new_badge_paint,
    "clone-icon.png": lambda w, h: clone_icon_paint(False, w, h),
    "clone-coop-icon.png": lambda w, h: clone_icon_paint(True, w, h),
    "menu-egg.png": lambda w, h: egg_paint(True, w, h),
    "menu-empty-egg.png": lambda w, h: egg_paint(False, w, h),
    "dawn-thumb.png": lambda w, h: landscape_paint("dawn", w, h, 1),
    "day-thumb.png": lambda w, h: landscape_paint("day", w, h, 2),
    "dusk-thumb.png": lambda w, h: landscape_paint("dusk", w, h, 3),
    "night-thumb.png": lambda w, h: landscape_paint("night", w, h, 4),
    "coming-soon-thumb.png": coming_soon_paint,
    "arrow-1.png": lambda w, h: icon_round_paint((150, 90, 50), (90, 50, 25), left_arrow_glyph, (255, 245, 225), w, h),
    "leaderboard-button.png": podium_paint,
    "card-panel.png": lambda w, h: panel_paint((236, 214, 180), w, h),
    "level-card.png": lambda w, h: panel_paint((236, 214, 180), w, h),
    "first-try.png": lambda w, h: disc_paint((90, 190, 90), w, h, (30, 90, 30)),
}


def selection_corner_paint(w, h):
    """The upper right quarter of the selection frame: a warm stroke along its right and top edges
    (the code mirrors it into the other three quarters)."""
    def paint(x, y):
        return rgba((255, 200, 60)) if x > w - 9 or y > h - 9 else None
    return paint


def static_paint(w, h):
    """A television's snow in greys, the same on every run."""
    def paint(x, y):
        n = (int(x) * 73856093 ^ int(y) * 19349663) & 0xff
        return rgba((n // 2 + 64,) * 3)
    return paint


MP_UI_FRAMES = {
    "go.png": lambda w, h: icon_round_paint((90, 190, 90), (30, 90, 30), play_glyph, (255, 255, 255), w, h),
    "mp-selection-stroke.png": selection_corner_paint,
}


def pack_frame_paint(sheet, frame, w, h):
    """A frame of the packs' sheets or one of their UI frames; None for any other."""
    if sheet == "UI Assets/UI-Assets" and frame in PACK_UI_FRAMES:
        return PACK_UI_FRAMES[frame](w, h)
    if sheet == "obstacles/obstacles" and frame == "menu-box.png":
        return box_quarter_paint((70, 50, 40), (200, 170, 120), w, h, 40.0, 8.0)
    if sheet == "menus/level-packs":
        pack = int(frame[len("level-pack-"):-4])
        return landscape_paint(PACK_SCENES.get(pack, "day"), w, h, pack + 1)
    if sheet == "UI Assets/UI-Assets" and frame in MP_UI_FRAMES:
        return MP_UI_FRAMES[frame](w, h)
    if sheet == "editor/usercontent" and frame == "level-static.png":
        return static_paint(w, h)
    if sheet.startswith("menus/multiplayer-"):
        number = int(frame[len("mp-level-thumb-"):-4])
        return landscape_paint(("dawn", "day", "dusk", "night")[(number - 201) % 4], w, h, number)
    if sheet.startswith("menus/level-pack-"):
        number = int(frame[len("level-thumb-"):-4])
        group = int(sheet.rsplit("-", 1)[1])
        return landscape_paint(THUMB_TIMES.get(group, "night"), w, h, number)
    return None



# -- The main menu's frames: the mode buttons, the panels and icons over the backdrop world.

def rounded_box(w, h, radius, x, y):
    """Whether (x, y) lies inside a w x h box with rounded corners, and how far inside its edge."""
    cx = min(max(x, radius), w - radius)
    cy = min(max(y, radius), h - radius)
    d = math.hypot(x - cx, y - cy)
    if d > radius:
        return None
    return min(radius - d, x, w - x, y, h - y) if (cx == x or cy == y) else radius - d


def menu_button_paint(top, bottom, w, h, edge=(60, 35, 20)):
    """A rounded button with a vertical gradient, a dark rim and a light upper lip."""
    def paint(x, y):
        inside = rounded_box(w, h, h * 0.4, x, y)
        if inside is None:
            return None
        if inside < 2.0:
            return rgba(edge)
        colour = mix(bottom, top, y / h)
        if y > h * 0.72 and inside > 3.0:
            colour = mix(colour, (255, 255, 255), 0.18)
        return rgba(colour)
    return paint


def menu_panel_paint(colour, alpha, w, h):
    """A translucent rounded panel with a thin light rim; a low panel's corners take half its height."""
    radius = min(18, w / 2, h / 2)

    def paint(x, y):
        inside = rounded_box(w, h, radius, x, y)
        if inside is None:
            return None
        if inside < 1.5:
            return rgba((255, 240, 210), 200)
        return rgba(colour, alpha)
    return paint


def icon_disc_paint(ring, fill, glyph, w, h):
    """A round icon: a rim, a fill and a glyph drawn by glyph(u, v) over the unit square."""
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2) / (w / 2)
        if d > 1.0:
            return None
        if d > 0.86:
            return rgba(ring)
        if glyph((x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0):
            return rgba((255, 250, 235))
        return rgba(fill)
    return paint


def pencil_glyph(u, v):
    # A pencil lying from the bottom left (its tip) to the top right, a band across near its end.
    along = (u - v) / math.sqrt(2.0)
    across = (u + v) / math.sqrt(2.0)
    if -0.35 <= along < 0.72:
        return abs(across) < 0.2 and not 0.42 < along < 0.5
    if -0.7 < along < -0.35:
        return abs(across) < 0.2 * (along + 0.7) / 0.35
    return False


# -- The joints' icons: a disc with the joint's sign, in the catalogue and on the level while editing.

def revolute_glyph(u, v):
    d = math.hypot(u, v)
    return 0.42 < d < 0.6 or d < 0.16


def weld_glyph(u, v):
    return (abs(u - v) < 0.2 or abs(u + v) < 0.2) and max(abs(u), abs(v)) < 0.55


def prismatic_glyph(u, v):
    rail = abs(v) < 0.08 and abs(u) < 0.66
    block = abs(u) < 0.2 and abs(v) < 0.32
    heads = 0.4 < abs(u) < 0.66 and abs(v) < (0.66 - abs(u)) * 1.1
    return rail or block or heads


def distance_glyph(u, v):
    ends = math.hypot(u + 0.42, v - 0.42) < 0.18 or math.hypot(u - 0.42, v + 0.42) < 0.18
    return ends or (abs(u + v) < 0.09 and abs(u) < 0.42)


JOINT_FRAMES = {
    "joint-revolute.png": revolute_glyph,
    "joint-weld.png": weld_glyph,
    "joint-prismatic.png": prismatic_glyph,
    "joint-distance.png": distance_glyph,
}


def gear_glyph(u, v):
    d = math.hypot(u, v)
    teeth = 0.56 + 0.1 * (1 if math.cos(math.atan2(v, u) * 8) > 0 else 0)
    return 0.22 < d < teeth


def star_glyph(u, v):
    d = math.hypot(u, v)
    a = math.atan2(v, u) + math.pi / 2
    return d < 0.62 * (0.55 + 0.45 * math.cos(a * 5))


def creature_paint(colours, w, h):
    """Small round winged creatures side by side (one, or two for co-op), each with an eye."""
    def paint(x, y):
        n = len(colours)
        for i, colour in enumerate(colours):
            cx = w * (i + 0.5) / n
            r = min(w / n, h) * 0.38
            dx, dy = x - cx, y - h * 0.45
            if math.hypot(dx - r * 0.35, dy - r * 0.25) < r * 0.28:
                return rgba((255, 255, 255)) if math.hypot(dx - r * 0.42, dy - r * 0.25) > r * 0.12 else rgba((20, 20, 20))
            if math.hypot(dx, dy) < r:
                return rgba(colour)
            if -r * 1.3 < dx < -r * 0.3 and r * 0.2 < dy < r * 0.9 and dy > -dx * 0.6:
                return rgba(shade(colour, 0.8))
        return None
    return paint


def menu_egg_paint(w, h):
    def paint(x, y):
        u, v = (x / w - 0.5) * 2.0, (y / h - 0.45) * 2.0
        squash = 0.72 if v < 0 else 0.58 + 0.14 * (1 - v)
        if (u / squash) ** 2 + (v / 0.82) ** 2 > 1.0:
            return None
        return rgba((250, 236, 200) if u < 0.1 or v > 0.4 else (225, 205, 160))
    return paint


def trophy_paint(w, h):
    def paint(x, y):
        u, v = x / w, y / h
        if 0.3 < u < 0.7 and 0.08 < v < 0.18:
            return rgba((190, 130, 40))
        if 0.45 < u < 0.55 and 0.18 <= v < 0.4:
            return rgba((220, 160, 50))
        if v >= 0.4 and v < 0.88 and abs(u - 0.5) < 0.32 * (0.4 + 0.6 * (v - 0.4) / 0.48):
            return rgba((255, 200, 60))
        if 0.55 < v < 0.82 and 0.08 < abs(u - 0.5) * 2 - 0.56 < 0.16:
            return rgba((230, 170, 50))
        return None
    return paint


def flag_paint(w, h):
    def paint(x, y):
        u, v = x / w, y / h
        if 0.22 < u < 0.3 and 0.08 < v < 0.92:
            return rgba((120, 90, 60))
        if 0.3 <= u < 0.8 and 0.5 < v < 0.9 - (u - 0.3) * 0.3:
            return rgba((90, 200, 120))
        return None
    return paint


def apple_ball_paint(w, h):
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2) / (w / 2)
        if d > 1.0:
            return None
        return rgba((255, 150, 140) if math.hypot(x - w * 0.38, y - h * 0.64) < w * 0.14 else (215, 35, 40))
    return paint


def pencil_glyph(u, v):
    # A slanted pencil over a small block: the editor.
    a = (u + v) * 0.7071
    b = (v - u) * 0.7071
    return (abs(b) < 0.16 and -0.6 < a < 0.5) or (v < -0.55 and abs(u) < 0.6 and v > -0.75)


MENU_FRAMES = {
    "menu-button.png": lambda w, h: menu_button_paint((255, 190, 95), (215, 110, 45), w, h),
    "menu-button-on.png": lambda w, h: menu_button_paint((255, 225, 150), (245, 150, 70), w, h),
    "menu-button-small.png": lambda w, h: menu_button_paint((150, 205, 235), (70, 130, 180), w, h, (25, 40, 60)),
    "menu-button-small-on.png": lambda w, h: menu_button_paint((200, 235, 250), (110, 170, 215), w, h, (25, 40, 60)),
    "editor-button.png": lambda w, h: menu_button_paint((140, 225, 170), (50, 150, 100), w, h, (20, 50, 35)),
    "editor-button-on.png": lambda w, h: menu_button_paint((190, 245, 205), (90, 190, 135), w, h, (20, 50, 35)),
    "menu-panel.png": lambda w, h: menu_panel_paint((35, 25, 30), 150, w, h),
    "stats-panel.png": lambda w, h: menu_panel_paint((30, 25, 35), 170, w, h),
    "options-icon.png": lambda w, h: icon_disc_paint((60, 35, 20), (220, 120, 50), gear_glyph, w, h),
    "social-icon.png": lambda w, h: icon_disc_paint((60, 35, 20), (200, 70, 110), star_glyph, w, h),
    "editor-icon.png": lambda w, h: icon_disc_paint((20, 50, 35), (60, 160, 110), pencil_glyph, w, h),
    "red-apple-ball.png": apple_ball_paint,
    "clone-icon.png": lambda w, h: creature_paint([(255, 205, 70)], w, h),
    "clone-coop-icon.png": lambda w, h: creature_paint([(255, 205, 70), (120, 200, 255)], w, h),
    "menu-egg.png": menu_egg_paint,
    "trophy.png": trophy_paint,
    "level-flag.png": flag_paint,
}


# -- The buttons that carry a picture of what they do: the pause menus' square icon buttons (options,
# -- leaderboards, news), the round back arrow, the social menu's two link buttons, the help and promo
# -- icons, the loading spinner, the quarter of the framed menu box and the online list's card.

def lens_glyph(u, v):
    """A magnifying glass: a ring up and left, and its handle down to the right."""
    d = math.hypot(u + 0.15, v - 0.15)
    if 0.28 < d < 0.45:
        return True
    # The handle along the diagonal from the ring's edge to the lower right.
    t = ((u - 0.2) - (v + 0.2)) / 2.0
    off = abs((u - 0.2) + (v + 0.2)) / math.sqrt(2.0)
    return 0.0 <= t <= 0.3 and off < 0.09


def icon_box_paint(fill, rim, glyph, glyph_colour, w, h):
    """A square button with rounded corners, a light rim, a lighter upper half and a glyph drawn by
    glyph(u, v) over the unit square (u and v from -1 to 1, v upwards)."""
    radius = min(w, h) * 0.2

    def paint(x, y):
        inside = rounded_box(w, h, radius, x, y)
        if inside is None:
            return None
        if inside < 2.0:
            return rgba(rim)
        if glyph((x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0):
            return rgba(glyph_colour)
        return rgba(mix(fill, (255, 255, 255), 0.12) if y > h * 0.55 else fill)
    return paint


def icon_round_paint(fill, rim, glyph, glyph_colour, w, h):
    """A round button: a rim, a fill and a glyph as for icon_box_paint."""
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        r = min(w, h) / 2 - 0.5
        if d > r:
            return None
        if d > r - 2.0:
            return rgba(rim)
        if glyph((x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0):
            return rgba(glyph_colour)
        return rgba(fill)
    return paint


def scaled_glyph(glyph, factor):
    """The glyph drawn factor times as large."""
    return lambda u, v: glyph(u / factor, v / factor)


def podium_glyph(u, v):
    # Three steps of a winners' podium, the middle one highest, and a star over it: the leaderboards.
    steps = ((-0.66, -0.24, 0.0), (-0.22, 0.22, 0.3), (0.24, 0.66, -0.2))
    if any(a < u < b and -0.6 < v < top for a, b, top in steps):
        return True
    d = math.hypot(u, v - 0.62)
    a = math.atan2(v - 0.62, u) - math.pi / 2
    return d < 0.26 * (0.5 + 0.5 * math.cos(a * 5)) + 0.06


def page_glyph(u, v):
    # A sheet of news: a page with a folded corner and three lines of text.
    if not (-0.5 < u < 0.5 and -0.66 < v < 0.66) or u - v > 0.74:
        return False
    if u - v > 0.62:
        return True  # the fold
    inner = -0.34 < u < 0.34
    return not (inner and any(abs(v - line) < 0.06 for line in (0.28, 0.0, -0.28)))


def play_glyph(u, v):
    # A triangle pointing right, a little right of the middle: start.
    return -0.34 < u < 0.5 and abs(v) < 0.5 * (0.5 - u) / 0.84


def left_arrow_glyph(u, v):
    # A broad arrow pointing left: the way back.
    return (-0.62 < u <= -0.02 and abs(v) < 0.62 * (u + 0.62) / 0.6) or (-0.05 < u < 0.56 and abs(v) < 0.2)


def bubble_glyph(u, v):
    # A speech bubble with its tail at the lower left.
    if ((u / 0.72) ** 2 + ((v - 0.12) / 0.5) ** 2) < 1.0:
        return True
    return -0.5 < u < -0.12 and -0.68 < v < -0.2 and v > -0.68 + (u + 0.5) * 1.2 and u < -0.12 - (v + 0.68) * 0.1


def heart_glyph(u, v):
    # A heart: the other page, where players say what they like.
    x, y = u / 0.62, (v + 0.12) / 0.62
    return (x * x + y * y - 1.0) ** 3 - x * x * y ** 3 <= 0.0


def question_glyph(u, v):
    # A question mark: a hook, its stem and the dot.
    d = math.hypot(u, v - 0.3)
    angle = math.degrees(math.atan2(v - 0.3, u))
    if abs(d - 0.3) < 0.12 and not (-150 < angle < -60):
        return True
    if abs(u) < 0.12 and -0.3 < v < -0.0 + 0.02:
        return True
    return math.hypot(u, v + 0.55) < 0.14


def spinner_paint(w, h):
    """The loading spinner: a light disc, the same all round (so that whatever it turns by, its outline
    stays where it is), with a dark hub and an orange dot near its rim that goes round as it turns."""
    def paint(x, y):
        u, v = (x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0
        d = math.hypot(u, v)
        if d > 0.92:
            return None
        if d > 0.87:
            return rgba((70, 60, 55))
        if math.hypot(u - 0.58, v) < 0.18:
            return rgba((240, 140, 50))
        if 0.12 < d < 0.2:
            return rgba((120, 110, 100))
        return rgba((235, 230, 220))
    return paint


def box_quarter_paint(fill, rim, w, h, radius, band):
    """The top-left quarter of a framed box that is mirrored into the other three: a rounded corner and
    a rim along the top and left edges only, and a fill that runs on without a seam to the right and
    bottom edges, where the copies meet."""
    def paint(x, y):
        cx, cy = radius, h - radius
        if x < cx and y > cy:
            d = math.hypot(x - cx, y - cy)
            if d > radius:
                return None
            inside = radius - d
        else:
            inside = min(x, h - y)
        return rgba(rim if inside < band else fill)
    return paint


def card_paint(fill, edge, w, h):
    """A card's panel: a light fill, a dark edge and a soft shade along the bottom."""
    def paint(x, y):
        inside = rounded_box(w, h, 8.0, x, y)
        if inside is None:
            return None
        if inside < 2.0:
            return rgba(edge)
        return rgba(mix(fill, (0, 0, 0), 0.08) if y < h * 0.12 else fill)
    return paint


def ribbon_paint(w, h):
    """A band across a card, darker at its ends."""
    def paint(x, y):
        end = min(x, w - x)
        if end < 0.5:
            return None
        colour = (128, 100, 74) if end > h * 0.6 else (110, 86, 64)
        return rgba(colour if 1.0 < y < h - 1.0 else (150, 122, 92))
    return paint


ICON_FRAMES = {
    "icon-button-options.png": lambda w, h: icon_box_paint(
        (96, 120, 160), (220, 230, 245), scaled_glyph(gear_glyph, 1.25), (255, 250, 235), w, h),
    "icon-button-social.png": lambda w, h: icon_box_paint(
        (96, 120, 160), (220, 230, 245), podium_glyph, (255, 250, 235), w, h),
    "icon-button-news.png": lambda w, h: icon_box_paint(
        (96, 120, 160), (220, 230, 245), page_glyph, (255, 250, 235), w, h),
    "icon-button-search.png": lambda w, h: icon_box_paint(
        (96, 120, 160), (220, 230, 245), lens_glyph, (255, 250, 235), w, h),
    "tab-highlight.png": lambda w, h: icon_box_paint(
        (240, 200, 80), (255, 240, 190), lambda u, v: False, (0, 0, 0), w, h),
    "back-arrow.png": lambda w, h: icon_round_paint((150, 90, 50), (90, 50, 25), left_arrow_glyph,
                                                    (255, 245, 225), w, h),
    "link-page-a.png": lambda w, h: icon_round_paint((70, 150, 220), (30, 70, 120), bubble_glyph,
                                                     (255, 255, 255), w, h),
    "link-page-b.png": lambda w, h: icon_round_paint((220, 80, 110), (110, 35, 50), heart_glyph,
                                                     (255, 255, 255), w, h),
    "help-icon.png": lambda w, h: icon_round_paint((150, 90, 50), (90, 50, 25), question_glyph,
                                                   (255, 245, 225), w, h),
    "promo-icon.png": lambda w, h: icon_round_paint((230, 160, 40), (120, 70, 20), scaled_glyph(star_glyph, 1.3),
                                                    (255, 250, 235), w, h),
    "loading-shredder.png": spinner_paint,
    "online-card.png": lambda w, h: card_paint((92, 70, 54), (236, 214, 180), w, h),
    "online-card-ribbon.png": ribbon_paint,
}


def lobby_frame_paint(w, h):
    # The top-right quarter of a player's frame: a rounded band along the right and top edges; the
    # frame mirrors it into the other corners and tints what lies inside.
    band, radius = 16.0, 28.0

    def paint(x, y):
        cx, cy = w - radius, h - radius
        if x > cx and y > cy:
            d = math.hypot(x - cx, y - cy)
            if d > radius:
                return None
            inner = radius - d
        else:
            inner = min(w - x, h - y)
        if inner >= band:
            return None
        if inner < 2.0 or inner > band - 2.0:
            return rgba((70, 55, 45))
        return rgba((245, 232, 205))
    return paint


def device_paint(kind, w, h):
    body, light = (60, 60, 72), (220, 220, 230)

    def paint(x, y):
        u, v = x / w, y / h
        if kind == "keyboard":
            if not (0.06 < u < 0.94 and 0.18 < v < 0.82):
                return None
            row, col = int((v - 0.18) / 0.64 * 3), int((u - 0.06) / 0.88 * 6)
            ku, kv = (u - 0.06) / 0.88 * 6 - col, (v - 0.18) / 0.64 * 3 - row
            return rgba(light if 0.15 < ku < 0.85 and 0.2 < kv < 0.8 else body)
        if kind == "controller":
            left, right = math.hypot(u - 0.28, v - 0.45), math.hypot(u - 0.72, v - 0.45)
            if not (left < 0.24 or right < 0.24 or (0.28 < u < 0.72 and 0.3 < v < 0.7)):
                return None
            if (abs(u - 0.28) < 0.1 and abs(v - 0.5) < 0.04) or (abs(u - 0.28) < 0.04 and abs(v - 0.5) < 0.1):
                return rgba(light)
            if math.hypot(u - 0.72, v - 0.55) < 0.06 or math.hypot(u - 0.8, v - 0.42) < 0.06:
                return rgba((240, 120, 90))
            return rgba(body)
        if not (0.36 < u < 0.64 and 0.06 < v < 0.94):
            return None
        return rgba(light if math.hypot(u - 0.5, v - 0.72) < 0.09 else body)
    return paint


def go_arrow_paint(w, h):
    def paint(x, y):
        u, v = x / w - 0.5, y / h - 0.5
        if math.hypot(u, v) > 0.48:
            return None
        if (-0.24 < u < 0.04 and abs(v) < 0.09) or (0.0 <= u < 0.26 and abs(v) < 0.24 - u * 0.92):
            return rgba((255, 255, 255))
        return rgba((70, 175, 90) if math.hypot(u, v) < 0.44 else (30, 90, 45))
    return paint


LOBBY_FRAMES = {
    "mp-character-frame.png": lobby_frame_paint,
    "keyboard.png": lambda w, h: device_paint("keyboard", w, h),
    "controller.png": lambda w, h: device_paint("controller", w, h),
    "remote.png": lambda w, h: device_paint("remote", w, h),
    "arrow-2.png": go_arrow_paint,
}


def pixel_paint(paint, h):
    """A paint function over pixels (y from the top) as one over points of a frame h points high."""
    return lambda x, y: paint(int(x * 2), int(h * 2 - y * 2))


# -- The editor's notices and settings: the warning sign, the UI-scale slider's track and thumb, and
# -- the flash that a tapped editor button gives.

def warning_sign_paint(w, h):
    """An amber triangle with a dark rim and an exclamation mark."""
    def paint(x, y):
        u, v = x / w, y / h
        half = 0.5 * (0.92 - v) / 0.84  # the triangle's half width at this height
        if v < 0.08 or v > 0.92 or abs(u - 0.5) > half:
            return None
        if v < 0.14 or abs(u - 0.5) > half - 0.08:
            return rgba((90, 50, 10))
        if abs(u - 0.5) < 0.06 and (0.36 < v < 0.7 or 0.2 < v < 0.29):
            return rgba((40, 25, 10))
        return rgba((255, 190, 40))
    return paint


def feedback_flash_paint(w, h):
    """A pale rounded square, brighter at its rim, that grows and fades over a tapped button."""
    def paint(x, y):
        inside = rounded_box(w, h, min(w, h) * 0.25, x, y)
        if inside is None:
            return None
        return rgba((255, 250, 225), 230 if inside < 3.0 else 150)
    return paint


# -- The selection's gizmo: the move and rotation handles, the action icons (white, the button
# -- tints them), the draw-order arrow and its number plate, the resize handle, the connection
# -- buttons, the help icon and the help bubble's pointer.

def glyph_paint(glyph, w, h, colour=(255, 255, 255)):
    """A glyph drawn by glyph(u, v) over the unit square, nothing around it."""
    def paint(x, y):
        return rgba(colour) if glyph((x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0) else None
    return paint


def mirror_glyph(u, v):
    # Two triangles pointing at a dashed axis, the left one filled, the right one an outline.
    if abs(u) < 0.05 and math.floor((v + 1.0) * 5) % 2 == 0:
        return True
    a = abs(u)
    inside = 0.14 < a < 0.84 and abs(v) < 0.62 * (0.84 - a) / 0.7
    if u < 0:
        return inside
    inner = 0.24 < a < 0.74 and abs(v) < 0.62 * (0.84 - a) / 0.7 - 0.12
    return inside and not inner


def clone_glyph(u, v):
    # A square outline behind a filled square, offset down and right.
    back = -0.7 < u < 0.3 and -0.3 < v < 0.7 and not (-0.58 < u < 0.18 and -0.18 < v < 0.58)
    front = -0.3 < u < 0.7 and -0.7 < v < 0.3
    return back or front


def group_glyph(gap, framed):
    def glyph(u, v):
        cell = any(abs(u - cx) < 0.22 and abs(v - cy) < 0.22 for cx in (-gap, gap) for cy in (-gap, gap))
        if framed:
            a, b = abs(u), abs(v)
            frame = max(a, b) < 0.86 and max(a, b) > 0.74 and (min(a, b) > 0.45 or max(a, b) > 0.74)
            return cell or (frame and min(a, b) > 0.4)
        return cell
    return glyph


def trash_glyph(u, v):
    # A bin: the lid with its grip, and the body with three slots.
    if -0.7 < u < 0.7 and 0.46 < v < 0.58:
        return True
    if -0.18 < u < 0.18 and 0.58 <= v < 0.72:
        return True
    body = -0.5 + 0.08 * (0.4 - v) / 1.2 < u < 0.5 - 0.08 * (0.4 - v) / 1.2 and -0.8 < v < 0.4
    slot = any(abs(u - c) < 0.06 for c in (-0.22, 0.0, 0.22)) and -0.62 < v < 0.26
    return body and not slot


def move_glyph(u, v):
    # Four arrows out of the centre.
    for a, b in ((u, v), (v, u)):
        if abs(b) < 0.1 and abs(a) < 0.7:
            return True
        if 0.56 < abs(a) < 0.92 and abs(b) < (0.92 - abs(a)) * 0.9:
            return True
    return False


def move_handle_paint(w, h):
    """A pale disc with a dark rim and the four-way arrow."""
    def paint(x, y):
        u, v = (x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0
        d = math.hypot(u, v)
        if d > 1.0:
            return None
        if move_glyph(u / 0.8, v / 0.8):
            return rgba((30, 30, 40))
        return rgba((40, 40, 50) if d > 0.93 else (245, 245, 250), 230 if d > 0.93 else 190)
    return paint


def roll_handle_paint(w, h):
    """The rotation ring: a light band with dark edges and two curved arrow heads on it."""
    def paint(x, y):
        u, v = (x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0
        d = math.hypot(u, v)
        inner, outer = 90.0 / 125.0, 0.98
        a = math.degrees(math.atan2(v, u)) % 360.0
        for tip in (45.0, 225.0):
            da = (a - tip) % 360.0
            if da < 16.0 and abs(d - (inner + outer) / 2) < (16.0 - da) / 16.0 * 0.2:
                return rgba((30, 30, 40))
        if d > outer or d < inner:
            return None
        if d > outer - 0.025 or d < inner + 0.025:
            return rgba((40, 40, 50), 230)
        return rgba((245, 245, 250), 170)
    return paint


def arrow_paint(w, h):
    """A broad white arrow pointing left on a dark rounded square (turned a quarter to point up)."""
    def paint(x, y):
        inside = rounded_box(w, h, min(w, h) * 0.22, x, y)
        if inside is None:
            return None
        if left_arrow_glyph((x / w - 0.5) * 2.2, (y / h - 0.5) * 2.2):
            return rgba((250, 250, 250))
        return rgba((200, 200, 210) if inside < 2.0 else (60, 60, 75), 230)
    return paint


def resize_handle_paint(w, h):
    """A disc with a diagonal two-headed arrow: drag to resize."""
    def glyph(u, v):
        along, across = (u + v) / math.sqrt(2), (u - v) / math.sqrt(2)
        if abs(across) < 0.1 and abs(along) < 0.55:
            return True
        return 0.4 < abs(along) < 0.78 and abs(across) < (0.78 - abs(along)) * 1.1
    return icon_disc_paint((40, 40, 50), (240, 180, 40), glyph, w, h)


def link_glyph(u, v):
    # Two chain links side by side, overlapping.
    def ring(cx):
        d = math.hypot((u - cx) / 0.42, v / 0.28)
        return 0.62 < d < 1.0
    return ring(-0.3) or ring(0.3)


def close_glyph(u, v):
    # A cross.
    return (abs(u - v) < 0.16 or abs(u + v) < 0.16) and abs(u) < 0.6 and abs(v) < 0.6


def pointer_paint(w, h):
    """The help bubble's pointer: a white triangle with its tip at the bottom."""
    def paint(x, y):
        half = 0.5 * w * (y / h)
        return rgba((255, 255, 255)) if abs(x - w / 2) <= half else None
    return paint


def pulse_paint(w, h):
    """The connection lines' pulse and end dots: a white disc, soft at its rim (the lines tint it)."""
    def paint(x, y):
        d = math.hypot(x - w / 2, y - h / 2) / (w / 2)
        if d > 1:
            return None
        return rgba((255, 255, 255), int(255 * min(1.0, (1 - d) * 3)))
    return paint


EDITOR_FRAMES = {
    "connection-pulse.png": pulse_paint,
    "warning.png": warning_sign_paint,
    "scale-slider.png": lambda w, h: rounded_paint((170, 160, 120), (70, 60, 40), w, h),
    "scale-button.png": thumb_paint,
    "9g-button.png": feedback_flash_paint,
    "editor-move.png": move_handle_paint,
    "editor-roll.png": roll_handle_paint,
    "button-mirror.png": lambda w, h: glyph_paint(mirror_glyph, w, h),
    "hud-clone.png": lambda w, h: glyph_paint(clone_glyph, w, h),
    "hud-group.png": lambda w, h: glyph_paint(group_glyph(0.3, True), w, h),
    "hud-ungroup.png": lambda w, h: glyph_paint(group_glyph(0.46, False), w, h),
    "hud-trash.png": lambda w, h: glyph_paint(trash_glyph, w, h),
    "editor-arrow.png": arrow_paint,
    "editor-layer-bg.png": lambda w, h: rounded_paint((60, 60, 75), (200, 200, 210), w, h, min(w, h) * 0.22),
    "filler-button.png": resize_handle_paint,
    "button-connection-bg.png": lambda w, h: rounded_paint((45, 45, 55), (220, 220, 230), w, h),
    "button-connection-glow.png": lambda w, h: glow_paint((255, 255, 255), w, h),
    "button-connection-icon.png": lambda w, h: glyph_paint(link_glyph, w, h),
    "button-connection-icon-close.png": lambda w, h: glyph_paint(close_glyph, w, h),
    "icon-help.png": lambda w, h: icon_disc_paint((40, 40, 50), (70, 130, 220), question_glyph, w, h),
    "hud-back.png": pointer_paint,
    "edit-icon.png": lambda w, h: icon_disc_paint((40, 40, 50), (70, 130, 220), pencil_glyph, w, h),
}


# -- The editing screen's HUD: the button backgrounds (off, on, and the value box), the tool panel's
# -- tab and the icons of the top bar and the tool panel (white, the buttons tint them).

def bars_glyph(u, v):
    # Three bars: the editor menu.
    return abs(u) < 0.62 and any(abs(v - c) < 0.1 for c in (-0.4, 0.0, 0.4))


def play_glyph(u, v):
    # A triangle pointing right.
    return -0.45 < u < 0.6 and abs(v) < 0.62 * (0.6 - u) / 1.05


def undo_glyph(u, v):
    # The upper half of a ring with an arrow head at its left end.
    d = math.hypot(u, v)
    if 0.38 < d < 0.6 and v >= -0.05:
        return True
    return -0.05 > v > -0.45 and abs(u + 0.49) < 0.3 * (v + 0.45) / 0.4


def redo_glyph(u, v):
    return undo_glyph(-u, v)


def magnet_glyph(u, v):
    # A horseshoe magnet: a ring's lower half and two legs.
    d = math.hypot(u, v)
    if 0.32 < d < 0.66 and v <= 0.0:
        return True
    return 0.32 < abs(u) < 0.66 and 0.0 < v < 0.6


def dashed_square_glyph(u, v):
    # A dashed square outline: the rubber band.
    edge = (0.52 < abs(u) < 0.66 and abs(v) < 0.66) or (0.52 < abs(v) < 0.66 and abs(u) < 0.66)
    return edge and math.floor((u + v + 2.0) * 4) % 2 == 0


def camera_glyph(u, v):
    # Four arrows out of the centre.
    for a, b in ((u, v), (v, u)):
        if abs(b) < 0.1 and abs(a) < 0.6:
            return True
        if 0.4 < abs(a) < 0.78 and abs(b) < (0.78 - abs(a)) * 1.1:
            return True
    return False


def funnel_glyph(u, v):
    # A funnel: a wide top narrowing to a stem.
    if 0.0 < v < 0.6 and abs(u) < 0.1 + 0.55 * v / 0.6:
        return True
    return -0.6 < v <= 0.0 and abs(u) < 0.1


def layers_glyph(u, v):
    # Three flat diamonds stacked: the layers.
    return any(0.72 * abs(u) + abs(v - c) * 2.4 < 0.6 for c in (-0.4, 0.0, 0.4))


def eye_glyph(u, v):
    # An eye: the lens outline and the pupil.
    lens = abs(v) < 0.42 * (1 - (u / 0.72) ** 2) if abs(u) < 0.72 else False
    inner = abs(v) < 0.42 * (1 - (u / 0.72) ** 2) - 0.12 if abs(u) < 0.72 else False
    return (lens and not inner) or math.hypot(u, v) < 0.18


def sidepanel_glyph(u, v):
    # A chevron pointing left: the panel comes out.
    return abs(abs(v) * 0.9 - (u + 0.3)) < 0.14 and abs(v) < 0.55


EDITOR_FRAMES.update({
    "publish-icon.png": lambda w, h: rounded_paint((90, 200, 120), (30, 110, 60), w, h, min(w, h) * 0.5),
    "editor-trash.png": lambda w, h: glyph_paint(trash_glyph, w, h),
    "9g-button-off.png": lambda w, h: rounded_paint((200, 200, 200), (150, 150, 150), w, h, min(w, h) * 0.25),
    "9g-button-on.png": lambda w, h: rounded_paint((60, 110, 200), (30, 60, 130), w, h, min(w, h) * 0.25),
    "9g-button-value.png": lambda w, h: rounded_paint((240, 240, 240), (120, 120, 120), w, h, min(w, h) * 0.25),
    "tab.png": lambda w, h: rounded_paint((255, 255, 255), (235, 235, 235), w, h, min(w, h) * 0.3),
    "hud-properties.png": lambda w, h: glyph_paint(bars_glyph, w, h),
    "hud-play.png": lambda w, h: glyph_paint(play_glyph, w, h),
    "hud-help.png": lambda w, h: glyph_paint(question_glyph, w, h),
    "hud-sidepanel.png": lambda w, h: glyph_paint(sidepanel_glyph, w, h),
    "hud-undo.png": lambda w, h: glyph_paint(undo_glyph, w, h),
    "hud-redo.png": lambda w, h: glyph_paint(redo_glyph, w, h),
    "hud-snap.png": lambda w, h: glyph_paint(magnet_glyph, w, h),
    "hud-multiselect.png": lambda w, h: glyph_paint(dashed_square_glyph, w, h),
    "hud-cameramove.png": lambda w, h: glyph_paint(camera_glyph, w, h),
    "hud-filter.png": lambda w, h: glyph_paint(funnel_glyph, w, h),
    "hud-layers.png": lambda w, h: glyph_paint(layers_glyph, w, h),
    "hud-seethrough.png": lambda w, h: glyph_paint(eye_glyph, w, h),
})


def property_segment_near(u, v, a, b, width):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(u - (ax + t * dx), v - (ay + t * dy)) < width


def property_check_glyph(u, v):
    # A tick: a short stroke into the corner, a long one out of it.
    return property_segment_near(u, v, (-0.6, 0.0), (-0.15, 0.45), 0.14) or \
        property_segment_near(u, v, (-0.15, 0.45), (0.6, -0.45), 0.14)


def property_ring_glyph(u, v):
    # An empty ring: the switch is off.
    return 0.42 < math.hypot(u, v) < 0.62


def property_plus_glyph(u, v):
    return (abs(u) < 0.14 and abs(v) < 0.6) or (abs(v) < 0.14 and abs(u) < 0.6)


def property_minus_glyph(u, v):
    return abs(v) < 0.14 and abs(u) < 0.6


def property_star_glyph(filled):
    def glyph(u, v):
        a = math.atan2(v, u) + math.pi / 2
        r = math.hypot(u, v)
        edge = 0.36 + 0.3 * abs(math.cos(2.5 * a))
        return r < edge if filled else edge - 0.16 < r < edge
    return glyph


EDITOR_FRAMES.update({
    "button-favorite-on.png": lambda w, h: glyph_paint(property_star_glyph(True), w, h, (250, 210, 40)),
    "button-favorite-off.png": lambda w, h: glyph_paint(property_star_glyph(False), w, h, (90, 90, 90)),
    "hud-settings.png": lambda w, h: glyph_paint(gear_glyph, w, h),
    "properties-arrow.png": lambda w, h: glyph_paint(right_arrow_glyph, w, h, (60, 60, 60)),
    "button-value-handle.png": lambda w, h: disc_paint((70, 120, 210), w, h, (30, 60, 130)),
    "button-value-slider.png": lambda w, h: rounded_paint((150, 150, 150), (110, 110, 110), w, h, min(w, h) * 0.45),
    "button-icon-on.png": lambda w, h: glyph_paint(property_check_glyph, w, h),
    "button-icon-off.png": lambda w, h: glyph_paint(property_ring_glyph, w, h, (80, 80, 80)),
    "button-icon-increase.png": lambda w, h: glyph_paint(property_plus_glyph, w, h, (60, 60, 60)),
    "button-icon-decrease.png": lambda w, h: glyph_paint(property_minus_glyph, w, h, (60, 60, 60)),
})


# -- The checkpoints strip and the side panels: the strip's bar and checkpoint flag, the forward
# -- arrow and the padlocks (the icons white; the buttons tint them).

def right_arrow_glyph(u, v):
    # Two chevrons pointing right: on to the next one.
    for cx in (-0.3, 0.25):
        a = u - cx
        if -0.3 < a < 0.25 and abs(abs(v) - (0.25 - a) * 1.6) < 0.2 and abs(v) < 0.7:
            return True
    return False


def lock_glyph(shut):
    # A padlock; open, its shackle is lifted and free on the right.
    lift = 0.0 if shut else 0.2

    def glyph(u, v):
        body = -0.62 < u < 0.62 and -0.8 < v < 0.05
        hole = abs(u) < 0.1 and -0.55 < v < -0.2
        d = math.hypot(u, v - 0.05 - lift)
        ring = 0.3 < d < 0.5 and v > 0.05 and (shut or not (u > 0 and v < 0.05 + lift))
        return (body and not hole) or ring
    return glyph


def checkpoint_flag_paint(w, h):
    """A pole with a small pennant: a checkpoint on the strip's bar."""
    def paint(x, y):
        u, v = x / w, y / h
        if 0.2 < u < 0.32 and v < 0.95:
            return rgba((50, 50, 60))
        if 0.32 <= u < 0.9 and 0.55 < v < 0.95 and (u - 0.32) < (0.2 - abs(v - 0.75)) * 2.9:
            return rgba((250, 200, 60))
        return None
    return paint


EDITOR_FRAMES.update({
    "distance-bg.png": lambda w, h: rounded_paint((70, 70, 80), (30, 30, 35), w, h),
    "distance-checkpoint.png": checkpoint_flag_paint,
    "hud-forward.png": lambda w, h: glyph_paint(right_arrow_glyph, w, h),
    "hud-lock-closed.png": lambda w, h: glyph_paint(lock_glyph(True), w, h),
    "hud-lock-open.png": lambda w, h: glyph_paint(lock_glyph(False), w, h),
})


def bolt_glyph(u, v):
    """A lightning bolt: two slanted strokes meeting at the middle."""
    if -0.62 <= v <= 0.08 and abs(u - (0.12 - (v + 0.62) * 0.35)) < 0.16:
        return True
    return -0.08 <= v <= 0.62 and abs(u - (0.1 - (v + 0.08) * 0.35)) < 0.16


def target_glyph(u, v):
    """Two rings round a dot: a trigger's watch."""
    d = math.hypot(u, v)
    return d < 0.16 or 0.3 < d < 0.42 or 0.54 < d < 0.64


# The events wear a bolt on blue, the triggers without a picture of their own a target on amber.
for _kind in ("dynamic", "scaler", "enabler", "camera", "setvalue", "sound", "mover", "rotator", "gamelogic",
              "visibility"):
    EDITOR_FRAMES["event-%s.png" % _kind] = lambda w, h: icon_disc_paint((30, 50, 90), (60, 120, 220), bolt_glyph,
                                                                          w, h)
for _kind in ("hit", "interval", "input"):
    EDITOR_FRAMES["trigger-%s.png" % _kind] = lambda w, h: icon_disc_paint((90, 60, 10), (230, 170, 40),
                                                                            target_glyph, w, h)


# -- The wizard's time-of-day buttons (the sky of the time, lit with a white edge when chosen) and
# -- the pickers' round indicators.

# Where each time of day shows its light, as fractions of the button (x, y from the top), its
# colour and its size: the sun low on the left at dawn, high at noon, low and red on the right at
# dusk; the moon high at night.
TIME_LIGHTS = {
    "dawn": (0.3, 0.66, (255, 200, 120), 0.14),
    "day": (0.5, 0.28, (255, 240, 150), 0.14),
    "dusk": (0.7, 0.66, (240, 110, 70), 0.15),
    "night": (0.62, 0.3, (235, 235, 210), 0.12),
}


def time_button_paint(time, on, w, h):
    """A time of day's button in the wizard: its sky from top to horizon, its light (the sun where it
    stands at that time, or the moon and stars), hills in front; darker while not chosen, a white
    edge when chosen."""
    leaf, top, horizon = TIMES[time][0], TIMES[time][1], TIMES[time][2]
    lx, ly, light, size = TIME_LIGHTS[time]
    r = min(w, h) * 0.2
    dim = 1.0 if on else 0.6

    def paint(x, y):
        dx = max(r - x, x - (w - r), 0)
        dy = max(r - y, y - (h - r), 0)
        d = math.hypot(dx, dy)
        if d > r:
            return None
        inner = min(x, w - x, y, h - y)
        if d > r - 3 or inner < 3:
            return rgba((255, 255, 255) if on else (90, 90, 90))
        u, v = x / w, 1.0 - y / h  # v from the top (the sheet's y runs up)
        hill = 0.74 + 0.06 * math.sin(u * 2 * math.pi * 1.3 + 0.8)
        if v > hill:
            colour = shade(leaf, 0.8 - 0.3 * (v - hill) / (1 - hill))
        elif math.hypot(u - lx, v - ly) < size:
            colour = light
            if time == "night" and math.hypot(u - lx - 0.06, v - ly + 0.04) < size * 0.85:
                colour = mix(top, horizon, ly / hill)  # the crescent's shadow
        elif time == "night" and ((int(x) * 73856093) ^ (int(y) * 19349663)) % 151 == 0:
            colour = (230, 230, 255)
        else:
            colour = mix(top, horizon, v / hill)
        return rgba(shade(colour, dim))
    return paint


for _time in ("dawn", "day", "dusk", "night"):
    for _on in (False, True):
        EDITOR_FRAMES[f"{_time}_{'on' if _on else 'off'}.png"] = (
            lambda w, h, t=_time, o=_on: time_button_paint(t, o, w, h))
ICON_FRAMES.update({
    "round-indicator-light.png": lambda w, h: rounded_paint((235, 235, 235), (180, 180, 180), w, h),
    "round-indicator-dark.png": lambda w, h: rounded_paint((70, 70, 80), (30, 30, 40), w, h),
})



# -- The object catalogue: its tab's plus, the fold arrow of a category, the saved groups' bin, and the
# -- editor's own pictures of three power-ups.

def plus_glyph(u, v):
    return (abs(u) < 0.14 and abs(v) < 0.62) or (abs(v) < 0.14 and abs(u) < 0.62)


def down_chevron_glyph(u, v):
    # The tip at the bottom; a folded category turns it a quarter to the right.
    return abs(v - (abs(u) * 0.9 - 0.3)) < 0.16 and abs(u) < 0.62


EDITOR_FRAMES.update({
    "hud-add.png": lambda w, h: glyph_paint(plus_glyph, w, h),
    "categorty-arrow.png": lambda w, h: glyph_paint(down_chevron_glyph, w, h, (50, 50, 55)),
    "editor-trash.png": lambda w, h: glyph_paint(trash_glyph, w, h, (70, 70, 75)),
    "item-speed.png": lambda w, h: item_paint("item-speed.png", w, h),
    "item-rollforward.png": lambda w, h: item_paint("item-rollforward.png", w, h),
    "item-rollback.png": lambda w, h: item_paint("item-rollbackward.png", w, h),
})


# -- The pictures of the catalogue's value sources (green), filters (violet), particle effects (blue),
# -- the eye strip, the fillers, the label and the toner.

def wave_glyph(u, v):
    return abs(v - 0.4 * math.sin(u * 3.2)) < 0.13 and abs(u) < 0.7


def dice_glyph(u, v):
    return any(math.hypot(u - a, v - b) < 0.15 for a, b in ((-0.35, 0.35), (0.0, 0.0), (0.35, -0.35)))


def box_x_glyph(u, v):
    frame = max(abs(u), abs(v)) < 0.6 and max(abs(u), abs(v)) > 0.46
    return frame or (abs(abs(u) - abs(v)) < 0.11 and abs(u) < 0.3)


def equals_glyph(u, v):
    return abs(u) < 0.55 and (abs(v - 0.2) < 0.1 or abs(v + 0.2) < 0.1)


def angle_glyph(u, v):
    return (abs(v + 0.45) < 0.1 and -0.6 < u < 0.6) or (abs(v + 0.45 - (u + 0.6) * 1.1) < 0.12 and -0.6 < u < 0.35)


def clock_glyph(u, v):
    d = math.hypot(u, v)
    return 0.48 < d < 0.62 or (abs(u) < 0.08 and 0.0 < v < 0.42) or (abs(v) < 0.08 and 0.0 < u < 0.3)


def switch_glyph(u, v):
    return (abs(v) < 0.25 and abs(u) < 0.6 and (abs(v) > 0.14 or abs(u) > 0.48)) or math.hypot(u - 0.3, v) < 0.18


def ends_glyph(u, v):
    return math.hypot(u + 0.45, v) < 0.16 or math.hypot(u - 0.45, v) < 0.16 or (abs(v) < 0.06 and abs(u) < 0.45)


def info_glyph(u, v):
    return math.hypot(u, v - 0.45) < 0.12 or (abs(u) < 0.1 and -0.55 < v < 0.22)


def ring_dot_glyph(u, v):
    d = math.hypot(u, v)
    return d < 0.18 or 0.4 < d < 0.55


def specks_glyph(seed, size):
    spots = [((seed * 37 + k * 53) % 100 / 100.0 * 1.2 - 0.6, (seed * 71 + k * 29) % 100 / 100.0 * 1.2 - 0.6)
             for k in range(6)]
    return lambda u, v: any(math.hypot(u - a, v - b) < size for a, b in spots)


def flake_glyph(u, v):
    d = math.hypot(u, v)
    a = math.atan2(v, u)
    return d < 0.6 and abs(math.sin(3 * a)) * d < 0.07


def eye_disc_glyph(u, v):
    return math.hypot(u / 0.9, v / 0.5) < 1.0 and not math.hypot(u, v) < 0.2


def text_glyph(u, v):
    return (abs(v - 0.45) < 0.1 and abs(u) < 0.55) or (abs(u) < 0.1 and -0.6 < v < 0.45)


def half_glyph(u, v):
    return u < 0 and math.hypot(u, v) < 0.6


def ring_glyph(u, v):
    return 0.42 < math.hypot(u, v) < 0.6


def square_glyph(u, v):
    return 0.42 < max(abs(u), abs(v)) < 0.6


def logic_disc(fill, glyph):
    return lambda w, h: icon_disc_paint(shade(fill, 0.55), fill, glyph, w, h)


VALUE_GREEN = (60, 160, 90)
FILTER_VIOLET = (130, 80, 180)
EFFECT_BLUE = (70, 130, 200)
EDITOR_FRAMES.update({
    "valuesource-curve.png": logic_disc(VALUE_GREEN, wave_glyph),
    "valuesource-random.png": logic_disc(VALUE_GREEN, dice_glyph),
    "valuesource-variable.png": logic_disc(VALUE_GREEN, box_x_glyph),
    "valuesource-distance.png": logic_disc(VALUE_GREEN, ends_glyph),
    "valuesource-operation.png": logic_disc(VALUE_GREEN, plus_glyph),
    "valuesource-objectinfo.png": logic_disc(VALUE_GREEN, info_glyph),
    "valuesource-angle.png": logic_disc(VALUE_GREEN, angle_glyph),
    "valuesource-delay.png": logic_disc(VALUE_GREEN, clock_glyph),
    "valuesource-function.png": logic_disc(VALUE_GREEN, lambda u, v: wave_glyph(u * 1.6, v)),
    "valuesource-toggle.png": logic_disc(VALUE_GREEN, switch_glyph),
    "filter-compare.png": logic_disc(FILTER_VIOLET, equals_glyph),
    "filter-delay.png": logic_disc(FILTER_VIOLET, clock_glyph),
    "filter-item.png": logic_disc(FILTER_VIOLET, ring_dot_glyph),
    "fx-dust.png": logic_disc(EFFECT_BLUE, specks_glyph(1, 0.08)),
    "fx-pollen.png": logic_disc(EFFECT_BLUE, specks_glyph(2, 0.12)),
    "fx-fireflies.png": logic_disc((40, 60, 90), specks_glyph(3, 0.1)),
    "fx-snowfall.png": logic_disc(EFFECT_BLUE, flake_glyph),
    "eyes.png": logic_disc((230, 230, 230), eye_disc_glyph),
    "filler-circle.png": logic_disc((150, 120, 80), ring_glyph),
    "filler-rectangle.png": logic_disc((150, 120, 80), square_glyph),
    "label.png": logic_disc((90, 90, 100), text_glyph),
    "toner.png": logic_disc((200, 110, 60), half_glyph),
})

# -- The plates that layouts stretch: the creation hub's and the community's buttons and text
# -- plates ("button-bg.png", shown 2 to 4 times as wide and about 1.6 times as high) and the editor
# -- menu's and the publish screens' buttons ("button.png", about 4 times as wide and 1.4 times as
# -- high). Each is drawn as the button it shows as, squeezed back into its frame, so that its corners
# -- stay round and its rim even at that stretch.

def stretched_button_paint(top, bottom, rim, stretch, w, h, radius=8.0, rim_width=2.5):
    """A button with a vertical gradient from top to bottom, a rim and a light upper lip, drawn for
    the size (w * sx) x (h * sy) points it is shown at."""
    sx, sy = stretch
    width, height = w * sx, h * sy

    def paint(x, y):
        px, py = x * sx, y * sy
        inside = rounded_box(width, height, radius, px, py)
        if inside is None:
            return None
        if inside < rim_width:
            return rgba(rim)
        colour = mix(bottom, top, py / height)
        if py > height * 0.68 and inside > rim_width + 1.5:
            colour = mix(colour, (255, 255, 255), 0.14)
        return rgba(colour)
    return paint


def star_outline(points, outer, inner):
    """The corners of a star with its first point up, in the unit square (u, v from -1 to 1)."""
    corners = []
    for k in range(points * 2):
        a = math.pi / 2 + k * math.pi / points
        r = outer if k % 2 == 0 else inner
        corners.append((r * math.cos(a), r * math.sin(a)))
    return corners


def inside_polygon(corners, u, v):
    """Whether (u, v) lies inside the polygon, and how far from its nearest edge."""
    inside = False
    nearest = float("inf")
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        if (ay > v) != (by > v) and u < ax + (v - ay) * (bx - ax) / (by - ay):
            inside = not inside
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * ex + (v - ay) * ey) / (ex * ex + ey * ey)))
        nearest = min(nearest, math.hypot(u - ax - t * ex, v - ay - t * ey))
    return inside, nearest


RATING_STAR = star_outline(5, 0.98, 0.42)


def rating_star_paint(w, h):
    """A level's rating star: gold, lighter at the top, with a dark orange rim. The cards show its
    left half for half a star, so it is the same on both sides."""
    def paint(x, y):
        u, v = (x / w - 0.5) * 2.0, (y / h - 0.5) * 2.0
        inside, edge = inside_polygon(RATING_STAR, u, v + 0.06)
        if not inside:
            return None
        if edge < 0.14:
            return rgba((150, 80, 20))
        return rgba(mix((240, 150, 30), (255, 225, 90), (v + 1.0) / 2.0))
    return paint


def up_arrow_glyph(u, v):
    return (v > 0.0 and abs(u) < 0.55 - v * 0.9) or (abs(u) < 0.16 and -0.55 < v <= 0.0)


CARD_FRAMES = {
    "button-bg.png": lambda w, h: stretched_button_paint((128, 98, 74), (84, 62, 46), (236, 214, 180),
                                                         (2.5, 1.6), w, h),
    "button.png": lambda w, h: stretched_button_paint((112, 168, 98), (72, 122, 64), (220, 235, 200),
                                                      (3.875, 1.375), w, h),
    "star.png": rating_star_paint,
    # The favourite badge's plate, which the cards tint, with the star over it.
    "rating-bg.png": lambda w, h: disc_paint((255, 255, 255), w, h),
    # The badge of a level updated since it was last seen.
    "shop-badge.png": lambda w, h: icon_disc_paint((120, 60, 20), (240, 140, 40), up_arrow_glyph, w, h),
}


# -- The pause menu's level tips: small scenes under a day sky, each showing what its text says.
# -- The first one leaves room at the top for the two players' flap keys and their "HOLD" labels
# -- (which the pause menu lays over it, starting at x 105 and 190, 120 points up), and at the bottom
# -- right for a pad player's label.

def creature_at(cx, cy, r, colour, x, y, eye=True):
    """A round winged creature facing right, or None where (x, y) is outside it."""
    dx, dy = x - cx, y - cy
    if eye and math.hypot(dx - r * 0.35, dy - r * 0.25) < r * 0.3:
        return (20, 20, 20) if math.hypot(dx - r * 0.45, dy - r * 0.25) < r * 0.13 else (255, 255, 255)
    d = math.hypot(dx, dy)
    if d < r:
        return shade(colour, 0.7) if d > r - 1.2 else colour
    if -r * 1.4 < dx < -r * 0.2 and r * 0.1 < dy < r * 0.95 and dy > -dx * 0.55:
        return shade(colour, 0.8)
    return None


def key_cap_at(cx, cy, size, glyph, x, y):
    """A light key cap with a glyph drawn by glyph(u, v) over the unit square, or None outside it."""
    u, v = (x - cx) / (size / 2), (y - cy) / (size / 2)
    if max(abs(u), abs(v)) > 1.0:
        return None
    if max(abs(u), abs(v)) > 0.86 or v < -0.7:
        return (120, 110, 100)
    return (40, 40, 48) if glyph(u, v + 0.1) else (245, 240, 230)


W_STROKES = [(-0.55, 0.5), (-0.28, -0.45), (0.0, 0.2), (0.28, -0.45), (0.55, 0.5)]


def w_glyph(u, v):
    """The letter W: four strokes, down, up, down and up."""
    return any(property_segment_near(u, v, a, b, 0.1) for a, b in zip(W_STROKES, W_STROKES[1:]))


def crate_at(x0, y0, size, broken, x, y):
    """A wooden crate standing on (x0, y0), or its pieces scattered when broken."""
    if broken:
        for px, py, s in ((x0 - 6, y0, 7), (x0 + 4, y0 + 2, 6), (x0 + size - 2, y0, 8), (x0 + size + 8, y0 + 6, 5)):
            if abs(x - px - s / 2) < s / 2 and abs(y - py - s / 2) < s / 2:
                return (150, 100, 50)
        return None
    if not (x0 <= x <= x0 + size and y0 <= y <= y0 + size):
        return None
    u, v = x - x0, y - y0
    if min(u, size - u, v, size - v) < 2 or abs(u - v) < 1.5:
        return (110, 70, 35)
    return (190, 135, 70)


def tip_paint(frame, w, h):
    """The picture of one level tip: a framed day scene with grass along its bottom."""
    sky_top, horizon = TIMES["day"][1], TIMES["day"][2]
    leaf = TIMES["day"][0]
    ground = 22.0

    def trail(points, x, y, dashed):
        # Dots along a path through the points, every few points (dashed: every other one left out).
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            length = math.hypot(bx - ax, by - ay)
            t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (length * length)
            if 0.0 <= t <= 1.0 and math.hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)) < 1.3:
                return not dashed or int(t * length / 5.0) % 2 == 0
        return False

    climb = [(24, 32), (44, 44), (64, 60), (84, 72), (104, 80)]
    glide = [(118, 82), (140, 76), (162, 68), (184, 58), (200, 52)]
    flock = [(70, 70, 10), (48, 62, 7), (30, 56, 7), (14, 50, 7)]

    def scene(x, y):
        if frame == "tip-1.png":
            colour = key_cap_at(85, 120, 24, up_arrow_glyph, x, y) or key_cap_at(
                170, 120, 24, w_glyph, x, y)
            if colour:
                return colour
            colour = creature_at(112, 84, 11, (255, 205, 70), x, y)
            if colour:
                return colour
            if trail(climb, x, y, False) or trail(glide, x, y, True):
                return (255, 255, 255)
        elif frame == "tip-2.png":
            for cx, cy, r in flock:
                colour = creature_at(cx + 100, cy, r, (255, 205, 70), x, y)
                if colour:
                    return colour
            # The one that was lost: grey, falling behind, a cross for its eye.
            ex, ey = x - 62.5, y - 41.75
            if max(abs(ex), abs(ey)) < 2.2 and min(abs(ex - ey), abs(ex + ey)) < 0.8:
                return (40, 40, 40)
            colour = creature_at(60, 40, 7, (150, 150, 150), x, y, eye=False)
            if colour:
                return colour
        elif frame == "tip-3.png":
            # Left: a heavy one lands on a crate and breaks it; right: a light one floats above one.
            colour = creature_at(60, ground + 20, 18, (120, 90, 160), x, y)
            if colour:
                return colour
            colour = crate_at(44, ground, 30, True, x, y)
            if colour:
                return colour
            colour = creature_at(178, 96, 7, (150, 220, 250), x, y) or crate_at(163, ground, 30, False, x, y)
            if colour:
                return colour
            if trail([(178, 86), (178, 58)], x, y, True):
                return (255, 255, 255)
        return None

    def paint(x, y):
        inside = rounded_box(w, h, 10.0, x, y)
        if inside is None:
            return None
        if inside < 3.0:
            return rgba((236, 214, 180))
        colour = scene(x, y)
        if colour:
            return rgba(colour)
        if y < ground + 3.0 * math.sin(x / 9.0):
            return rgba(shade(leaf, 0.85) if y > ground - 6 else (130, 90, 55))
        return rgba(mix(horizon, sky_top, (y - ground) / (h - ground)))
    return paint


# -- The editor's panel, the HUD's buttons and the input hints. The panels are nine-slices cut 4 to
# -- 11 points in from each side: their rim, lip and rounded corners lie within 4 points of the edge
# -- and everything further in is one flat fill, so every cut shows the same corners and edges at any
# -- size the panel is stretched to.

def nine_slice_paint(fill, rim, lip, w, h, radius=4.0):
    """A panel with rounded corners, a dark rim and a light line inside it, flat everywhere else."""
    def paint(x, y):
        inside = rounded_box(w, h, radius, x, y)
        if inside is None:
            return None
        if inside < 1.5:
            return rgba(rim)
        if inside < 2.5:
            return rgba(lip)
        return rgba(fill)
    return paint


def stretched_panel_paint(top, bottom, rim, stretch, w, h):
    """A plate a layout scales sx x sy times, so far that one texel covers several points across: it
    changes only from top to bottom (a gradient between a rim row at each end), which no stretch
    blurs at its sides."""
    sy = stretch[1]
    band = 2.0 / sy  # the rim, 2 points high as shown

    def paint(x, y):
        if y < band or y > h - band:
            return rgba(rim)
        return rgba(mix(bottom, top, y / h))
    return paint


def pause_glyph(u, v):
    # Two upright bars.
    return abs(v) < 0.45 and 0.1 < abs(u) < 0.34


def photo_camera_glyph(u, v):
    # A camera: a body with a bump on top and a round lens (a ring with a dot).
    lens = math.hypot(u, v + 0.05)
    if 0.2 < lens < 0.32:
        return False
    body = abs(u) < 0.62 and -0.42 < v < 0.32
    bump = abs(u + 0.08) < 0.22 and 0.3 <= v < 0.46
    return body or bump


def letter_glyph(strokes):
    """A letter drawn as strokes through the listed points."""
    def glyph(u, v):
        return any(property_segment_near(u, v, a, b, 0.12)
                   for line in strokes for a, b in zip(line, line[1:]))
    return glyph


PAD_LETTERS = {
    # The pad's face buttons: B red, X blue, Y yellow.
    2: ((200, 60, 50), [[(-0.32, -0.48), (-0.32, 0.48), (0.08, 0.48), (0.28, 0.38), (0.28, 0.14),
                         (0.08, 0.02), (-0.32, 0.02)],
                        [(0.08, 0.02), (0.34, -0.1), (0.34, -0.36), (0.12, -0.48), (-0.32, -0.48)]]),
    3: ((50, 110, 200), [[(-0.38, 0.48), (0.38, -0.48)], [(-0.38, -0.48), (0.38, 0.48)]]),
    4: ((215, 165, 30), [[(-0.38, 0.48), (0.0, 0.0), (0.38, 0.48)], [(0.0, 0.0), (0.0, -0.5)]]),
}


def pad_letter_paint(number, w, h):
    fill, strokes = PAD_LETTERS[number]
    return icon_disc_paint(shade(fill, 0.55), fill, letter_glyph(strokes), w, h)


def hud_eye_paint(shut, w, h):
    """The visibility toggle: an open eye (outline, white, blue iris, pupil) or a shut one (the lid's
    curve with three lashes), light strokes with a dark outline that read on any button."""
    dark, light = (40, 40, 48), (255, 250, 235)
    cx, cy, rx, ry = w / 2, h / 2, w / 2 - 1.0, h / 2 - 1.5

    def open_eye(x, y):
        dx, dy = x - cx, y - cy
        if abs(dx) >= rx:
            return None
        reach = ry * (1 - (dx / rx) ** 2)
        if abs(dy) >= reach:
            return None
        if abs(dy) >= reach - 1.2:
            return rgba(dark)
        d = math.hypot(dx, dy)
        if d < ry * 0.32:
            return rgba(light) if math.hypot(dx - ry * 0.12, dy - ry * 0.14) < ry * 0.1 else rgba(dark)
        if d < ry * 0.7:
            return rgba((70, 130, 190))
        return rgba(light)

    def shut_eye(x, y):
        dx = x - cx
        strokes = []
        if abs(dx) < rx:
            strokes.append(abs(y - (cy + 2.0 - ry * 0.9 * (1 - (dx / rx) ** 2))))
        for k in (-0.5, 0.0, 0.5):
            ax = cx + k * rx
            ay = cy + 2.0 - ry * 0.9 * (1 - k * k)
            bx, by = ax + k * 4.0, ay - 3.5
            t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
            strokes.append(math.hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)))
        nearest = min(strokes)
        if nearest < 0.9:
            return rgba(light)
        if nearest < 1.8:
            return rgba(dark)
        return None
    return shut_eye if shut else open_eye


def key_paint(down, w, h):
    """A keyboard key as the controls' animation shows it: a light cap over a darker side that sinks
    when the key is held."""
    side = 2.0 if down else 6.0
    lift = 1.0 if down else 0.0

    def paint(x, y):
        inside = rounded_box(w - 2, h - 2 - lift, 5.0, x - 1, y - 1)
        if inside is None:
            return None
        if inside < 1.2:
            return rgba((60, 55, 50))
        face = rounded_box(w - 5, h - 5 - side - lift, 4.0, x - 2.5, y - 2.5 - side)
        if face is None:
            return rgba((150, 140, 130) if not down else (130, 122, 114))
        colour = (225, 220, 210) if down else (245, 240, 230)
        return rgba(mix(colour, (255, 255, 255), 0.5) if face > 1.0 and y > h - 7 - lift else colour)
    return paint


def pad_button_paint(down, w, h):
    """A pad's round button seen from the front: a dark disc over its side, pressed flat when held."""
    side = 1.5 if down else 4.5

    def paint(x, y):
        r = min(w, h) / 2 - 2.0
        base = math.hypot(x - w / 2, y - h / 2 + side / 2)
        top = math.hypot(x - w / 2, y - h / 2 - side / 2)
        if top < r:
            if top > r - 1.2:
                return rgba((30, 30, 36))
            lit = (105, 105, 118) if not down else (80, 80, 92)
            return rgba(mix(lit, (170, 170, 185), 0.6) if top < r * 0.45 and y > h / 2 else lit)
        if base < r:
            return rgba((30, 30, 36) if base > r - 1.2 else (55, 55, 64))
        return None
    return paint


R_LETTER = letter_glyph([[(-0.3, -0.5), (-0.3, 0.5), (0.1, 0.5), (0.3, 0.38), (0.3, 0.12), (0.1, 0.0),
                           (-0.3, 0.0)], [(0.0, 0.0), (0.32, -0.5)]])


def restart_key_paint(w, h):
    """The keyboard's restart key, R, as the hints show it."""
    def paint(x, y):
        colour = key_cap_at(w / 2, h / 2, min(w, h) - 2.0, lambda u, v: R_LETTER(u * 1.3, v * 1.3), x, y)
        return rgba(colour) if colour else None
    return paint


def clones_tip_paint(w, h):
    """The loading screen's clones tip: a leader climbs the sky and a line of its clones follows its
    trail; the last one has fallen behind, grey."""
    sky_top, horizon, leaf = TIMES["day"][1], TIMES["day"][2], TIMES["day"][0]
    ground = 40.0
    flock = [(150, 250, 18), (118, 210, 14), (96, 172, 13), (80, 136, 12), (68, 102, 11)]

    def paint(x, y):
        inside = rounded_box(w, h, 14.0, x, y)
        if inside is None:
            return None
        if inside < 4.0:
            return rgba((236, 214, 180))
        for cx, cy, r in flock:
            colour = creature_at(cx, cy, r, (255, 205, 70), x, y)
            if colour:
                return rgba(colour)
        colour = creature_at(130, 70, 10, (150, 150, 150), x, y, eye=False)
        if colour:
            return rgba(colour)
        for (ax, ay, _), (bx, by, _) in zip(flock, flock[1:]):
            length = math.hypot(bx - ax, by - ay)
            t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (length * length)
            if 0.0 <= t <= 1.0 and math.hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)) < 1.6:
                if int(t * length / 6.0) % 2 == 0:
                    return rgba((255, 255, 255))
        if y < ground + 5.0 * math.sin(x / 14.0):
            return rgba(shade(leaf, 0.85) if y > ground - 10 else (130, 90, 55))
        return rgba(mix(horizon, sky_top, (y - ground) / (h - ground)))
    return paint


def signal_tip_paint(w, h):
    """The editor hint on signals: a trigger on the left sends along a dashed link to an event on the
    right, on the editor's green panel."""
    trigger, event = (w * 0.24, h * 0.5), (w * 0.76, h * 0.5)
    r = h * 0.24
    trigger_paint = icon_disc_paint((30, 60, 40), (80, 180, 110), target_glyph, 2 * r, 2 * r)
    event_paint = icon_disc_paint((70, 40, 20), (220, 130, 60), bolt_glyph, 2 * r, 2 * r)
    panel = nine_slice_paint((100, 150, 100), (40, 80, 45), (165, 210, 155), w, h, 8.0)

    def paint(x, y):
        for (cx, cy), disc in ((trigger, trigger_paint), (event, event_paint)):
            if math.hypot(x - cx, y - cy) < r:
                colour = disc(x - cx + r, y - cy + r)
                if colour:
                    return colour
        if trigger[0] + r < x < event[0] - r - 8 and abs(y - h / 2) < 1.5:
            if int((x - trigger[0] - r) / 5.0) % 2 == 0:
                return rgba((255, 250, 235))
        if event[0] - r - 9 < x < event[0] - r and abs(y - h / 2) < (event[0] - r - x) * 0.55:
            return rgba((255, 250, 235))
        return panel(x, y)
    return paint


HUD_FRAMES = {
    ("editor/usercontent", "9g-bg-1.png"): lambda w, h: nine_slice_paint((100, 150, 100), (40, 80, 45),
                                                                        (165, 210, 155), w, h),
    ("UI Assets/menu-box", "menu-box.png"): lambda w, h: nine_slice_paint((70, 50, 40), (40, 28, 22),
                                                                          (200, 170, 120), w, h),
    ("UI Assets/UI-Assets", "pauseButton.png"): lambda w, h: icon_round_paint(
        (96, 150, 84), (220, 235, 200), pause_glyph, (255, 250, 235), w, h),
    ("UI Assets/UI-Assets", "screenshot-icon.png"): lambda w, h: icon_round_paint(
        (96, 120, 160), (220, 230, 245), photo_camera_glyph, (255, 250, 235), w, h),
    # The restore point popup scales the panel 16.25 x 4.6875 times.
    ("UI Assets/UI-Assets", "panel.png"): lambda w, h: stretched_panel_paint(
        (214, 232, 200), (186, 210, 172), (120, 160, 110), (16.25, 4.6875), w, h),
    ("UI Assets/UI-Assets", "controller-xbox-2.png"): lambda w, h: pad_letter_paint(2, w, h),
    ("UI Assets/UI-Assets", "controller-xbox-3.png"): lambda w, h: pad_letter_paint(3, w, h),
    ("UI Assets/UI-Assets", "controller-xbox-4.png"): lambda w, h: pad_letter_paint(4, w, h),
    ("editor/usercontent", "hud-eye-on.png"): lambda w, h: hud_eye_paint(False, w, h),
    ("editor/usercontent", "hud-eye-closed.png"): lambda w, h: hud_eye_paint(True, w, h),
    ("controller-keyboard-anim", "keyboard-key.png"): lambda w, h: key_paint(False, w, h),
    ("controller-keyboard-anim", "keyboard-key-down.png"): lambda w, h: key_paint(True, w, h),
    ("controller-pc-anim", "pad-button.png"): lambda w, h: pad_button_paint(False, w, h),
    ("controller-pc-anim", "pad-button-down.png"): lambda w, h: pad_button_paint(True, w, h),
    ("UI Assets/UI-Assets", "controller-pc-r.png"): restart_key_paint,
    ("UI Assets/UI-Assets", "tip-clones.png"): clones_tip_paint,
    ("UI Assets/UI-Assets", "tip-editor.png"): signal_tip_paint,
    ("editor/usercontent", "comingsoon-dawn.png"): coming_soon_paint,
    # The tutorials' pictures in the creation hub's lists.
    ("editor/tutorial-levels", "level-thumb-1.png"): lambda w, h: landscape_paint("day", w, h, 1),
    ("editor/tutorial-levels", "level-thumb-2.png"): lambda w, h: landscape_paint("dawn", w, h, 2),
}


def painter(sheet, frame, shape, w, h, index, shapes):
    """The paint function of one frame of w x h points."""
    name = frame[:-4]
    if (sheet, frame) in HUD_FRAMES:
        return HUD_FRAMES[(sheet, frame)](w, h)
    if sheet.startswith("tod/") and sheet != "tod/shared/glow":
        time = sheet.split("/")[1]
        paint = scenery_paint(time, frame, w, h)
        if paint:
            return paint
        kind = sheet.split("/")[2]
        colour = TIMES[time][0]
        if kind in ("far", "ground-low"):
            colour = shade(colour, 0.75)
        if kind == "mist":
            return block_paint((200, 200, 210), index, w, h, 120)
        if kind == "stars":
            return block_paint((250, 250, 200), index, w, h)
        return block_paint(colour, index, w, h)
    if sheet == "tod/shared/glow":
        return block_paint(SHEET_COLOURS[sheet], index, w, h, 160)
    if sheet.startswith("avatars/"):
        colour = AVATAR_COLOURS[sheet.split("/")[1]]
        return avatar_body(colour, w, h) if name.endswith("-body") else wing_paint(colour, w, h)
    if sheet == "eyes/eyes":
        return patch_paint(w, h) if name == "eyes-patch" else eye_paint(name == "eyes-sleepy", w, h)
    if sheet == "items" and frame in JOINT_FRAMES:
        return icon_disc_paint((30, 40, 60), (150, 110, 200), JOINT_FRAMES[frame], w, h)
    if sheet == "items":
        return item_paint(frame, w, h)
    if sheet == "obstacles/lazer-beam":
        return beam_paint((250, 60, 60), w, h)
    if name in ("edge-grass", "edge-rock"):
        return edge_paint(name == "edge-rock", w, h)
    if name == "lazer-hit":
        return glow_paint((255, 120, 120), w, h)
    if "glow" in name and sheet == "obstacles/obstacles":
        return glow_paint((150, 200, 255) if "portal" in name else (255, 230, 150), w, h)
    if name.startswith("portal") and "light" in name:
        return band_paint((160, 120, 255) if name.endswith("1") else (255, 170, 80), w, h)
    if name.startswith("portal-mask"):
        return mask_paint(w, h)
    if name in ("button-base-light-1", "button-base-light-2", "button-light"):
        colour = (120, 255, 140) if name.endswith("2") else (255, 220, 120)
        return band_paint(colour, w, h, 140)
    if frame in HANDLES:
        return handle_paint(*HANDLES[frame], w, h)
    if sheet == "achievements/secret":
        return secret_paint(w, h)
    if sheet.startswith("achievements/"):
        return medal_paint(ACHIEVEMENT_COLOURS[sheet.split("/")[1]], index, w, h)
    if sheet.startswith("notify/"):
        return notify_paint(sheet.endswith("dayii"), w, h)
    if sheet == "editor/usercontent" and frame in EDITOR_FRAMES:
        return EDITOR_FRAMES[frame](w, h)
    if sheet == "UI Assets/UI-Assets" and frame in ICON_FRAMES:
        return ICON_FRAMES[frame](w, h)
    if sheet == "UI Assets/UI-Assets" and frame in CARD_FRAMES:
        return CARD_FRAMES[frame](w, h)
    if sheet == "level tips/tips":
        return tip_paint(frame, w, h)
    pack_paint = pack_frame_paint(sheet, frame, w, h)
    if pack_paint:
        return pack_paint
    if sheet == "UI Assets/UI-Assets" and pause_menu_paint(frame, w, h):
        return pause_menu_paint(frame, w, h)
    if frame == "new.png" and sheet == "UI Assets/UI-Assets":
        return new_badge_paint(w, h)
    if sheet in ("obstacles/obstacles", "editor/usercontent") and marker_art(frame, w, h):
        return marker_art(frame, w, h)
    if sheet == "UI Assets/UI-Assets" and frame in REPLAY_AND_JOIN:
        return pixel_paint(REPLAY_AND_JOIN[frame], h)
    if sheet == "UI Assets/UI-Assets" and frame in MENU_FRAMES:
        return MENU_FRAMES[frame](w, h)
    if sheet == "UI Assets/UI-Assets" and frame in LOBBY_FRAMES:
        return LOBBY_FRAMES[frame](w, h)
    if sheet == "UI Assets/UI-Assets" and frame in MAP_FRAMES:
        return pixel_paint(MAP_FRAMES[frame], h)
    if sheet == "particles/particle-sheet" and name == "magnet":
        return magnet_paint(w, h)
    if name == "air-wisp":
        return wisp_paint(w, h)
    if sheet == "particles/particle-sheet" and name == "hilight":
        return twinkle_paint(w, h)
    if name in ("dust-mote", "end-pipe-mote"):
        return glow_paint((255, 250, 230) if name == "dust-mote" else (255, 255, 255), w, h)
    if shape != "-":
        listed, body_name = shape.split(":")
        fill = obstacle_art(name)
        if fill:
            body = Body(shapes[listed][body_name], w, h)
            paint = body_painter(body, fill)
            if name in ("portal-bg", "portal-cube-bg"):
                colour = (150, 110, 255) if name == "portal-bg" else (90, 200, 255)
                return passage_paint(body, paint, colour, w / 2 - 16)
            return paint
    if sheet == "UI Assets/UI-Assets" and frame in OPTION_FRAMES:
        return OPTION_FRAMES[frame](w, h)
    if sheet == "language":
        return language_paint(index, w, h)
    if sheet == "credits":
        return credits_paint(frame == "credits-2.png", w, h)
    alpha = 200 if sheet == "particles/particle-sheet" else 255
    return block_paint(SHEET_COLOURS.get(sheet, (120, 110, 100)), index, w, h, alpha)


# ---------------------------------------------------------------------------------------------
# Drawing and writing.

CLEAR = (0, 0, 0, 0)


def premultiplied(colour):
    """A paint's colour, (r, g, b, a) or None, premultiplied."""
    if colour is None or colour[3] == 0:
        return CLEAR
    r, g, b, a = colour
    return (r * a // 255, g * a // 255, b * a // 255, a)


def draw(paint, width, height):
    """The frame's pixels at width x height (content scale 2: two pixels a point), rows from the
    top, premultiplied, as a list of rows of (r, g, b, a). A paint function may come with a "row"
    function that gives the colours of a whole row at once, from the row's x and its y."""
    xs = [(px + 0.5) / 2.0 for px in range(width)]
    paint_row = getattr(paint, "row", None)
    rows = []
    for py in range(height):
        y = (height - py - 0.5) / 2.0
        colours = paint_row(xs, y) if paint_row else map(paint, xs, itertools.repeat(y))
        # An opaque colour is its own premultiplied colour.
        rows.append([colour if colour is not None and colour[3] == 255 else premultiplied(colour)
                     for colour in colours])
    return rows


def halve(rows):
    """Every 2 x 2 block of premultiplied pixels as their mean."""
    out = []
    for y in range(0, len(rows), 2):
        top, bottom = rows[y], rows[y + 1]
        row = []
        append = row.append
        for p, q, r, s in zip(top[0::2], top[1::2], bottom[0::2], bottom[1::2]):
            if p == q == r == s:
                append(p)  # a flat block is its own mean
            else:
                append(((p[0] + q[0] + r[0] + s[0] + 2) // 4, (p[1] + q[1] + r[1] + s[1] + 2) // 4,
                        (p[2] + q[2] + r[2] + s[2] + 2) // 4, (p[3] + q[3] + r[3] + s[3] + 2) // 4))
        out.append(row)
    return out


def straight(pixel):
    """A premultiplied pixel with its colour divided by its alpha again, rounded to the nearest
    byte, as a PNG stores it; clear where its alpha is 0. An opaque pixel keeps its bytes."""
    r, g, b, a = pixel
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(min(255, (c * 510 + a) // (2 * a)) for c in (r, g, b)) + (a,)


class StraightBytes(dict):
    """The straight-alpha bytes of premultiplied pixels: pixels repeat a lot (clear page, flat
    fills), so each is turned once."""

    def __missing__(self, pixel):
        out = self[pixel] = bytes(straight(pixel))
        return out

    def row(self, pixels):
        return b"".join(map(self.__getitem__, pixels))


def image_bytes(rows):
    """Rows of premultiplied pixels as the straight-alpha bytes of a PNG."""
    known = StraightBytes()
    return b"".join([known.row(row) for row in rows])


def pack(sizes):
    """Places the frames of (width, height) with their padding in rows no wider than the page:
    their (x, y) and the page's size."""
    places = []
    x = y = row_height = page_width = 0
    for w, h in sizes:
        w, h = w + 2 * PAD, h + 2 * PAD
        if x > 0 and x + w > PAGE_WIDTH:
            y += row_height
            x = row_height = 0
        places.append((x + PAD, y + PAD))
        x += w
        row_height = max(row_height, h)
        page_width = max(page_width, x)
    return places, page_width, y + row_height


def write_page(folder, name, frames, places, page_w, page_h, pad):
    """frames are (frame name, rows); writes the sheet's image and frame list, each frame's edge
    repeated pad pixels around it."""
    page = [bytearray(page_w * 4) for _ in range(page_h)]  # clear
    known = StraightBytes()
    placed = []
    for (frame, rows), (x0, y0) in zip(frames, places):
        h = len(rows)
        lines = []
        for row in rows:
            line = known.row(row)
            lines.append(line[:4] * pad + line + line[-4:] * pad)
        for dy in range(-pad, h + pad):
            line = lines[min(max(dy, 0), h - 1)]
            page[y0 + dy][(x0 - pad) * 4:(x0 - pad) * 4 + len(line)] = line
        placed.append((frame, x0, y0, len(rows[0]), len(rows)))
    write_sheet(folder, name, page_w, page_h, b"".join(page), placed)


def write_image(path, rows):
    """rows are premultiplied pixels; writes them as a PNG of their own."""
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png_bytes(len(rows[0]), len(rows), image_bytes(rows)))


def frame_images():
    """The level frame's images of their own, in obstacles/, as paint functions with their size in
    points: the exit pipe's tip (as large as its body "tube-tip"), its mask and two glows."""
    def tip(x, y):
        # A pipe pointing right: two walls along its length, thicker at the open left end (the
        # mouth, where the stream goes in).
        wall = 38 <= abs(y - 56) <= 56
        lip = x < 24 and 28 <= abs(y - 56) <= 56
        if not (wall or lip):
            return None
        return rgba(shade((120, 130, 140), 1.15 if y > 56 else 0.8))

    def mask(x, y):
        # The pipe's dark inside, deepening from the mouth toward the tip.
        if abs(y - 48) > 38:
            return None
        return (10, 10, 20, min(255, 80 + int(x) * 175 // 160))

    def halo(strength):
        def paint(x, y):
            d = math.hypot(x - 96, y - 96) / 96
            if d >= 1:
                return None
            return (255, 255, 255, int(strength * (1 - d) ** 2))
        return paint

    return {"tube-tip.png": (160, 112, tip), "tube-mask.png": (160, 96, mask),
            "glow-in.png": (192, 192, halo(255)), "glow-out.png": (192, 192, halo(160))}


def inputs_digest():
    """What the sheets are drawn from: this script and the files it reads."""
    return files_digest(HERE / name for name in ("make-world-sheets.py", "sheet.py", "frames.tsv",
                                                        "make-shapes.py"))


def main():
    root = pathlib.Path(sys.argv[1])
    # The record of the last run lies beside the Resources folder: its inputs' digest, then the files
    # it wrote (written last, so that a run cut short leaves none).
    record = root.parent / ".world-sheets"
    digest = inputs_digest()
    if already_made(record, digest):
        if len(sys.argv) > 2:
            pathlib.Path(sys.argv[2]).write_text("done\n")
        return
    record.unlink(missing_ok=True)
    # The drawing makes millions of small tuples and lists that hold no cycles of references: the
    # cycle collector would only walk over them again and again.
    gc.disable()
    written = []
    shapes = load_shapes()
    sheets = {}
    for sheet, frame, shape, scale, width, height in read_table():
        sheets.setdefault(sheet, []).append((frame, shape, width, height))
    for sheet, entries in sheets.items():
        frames = []
        for index, (frame, shape, width, height) in enumerate(entries):
            paint = painter(sheet, frame, shape, width / 2.0, height / 2.0, index, shapes)
            frames.append((frame, draw(paint, width, height)))
        places, page_w, page_h = pack([(len(rows[0]), len(rows)) for _, rows in frames])
        folder = pathlib.Path(sheet).parent
        name = pathlib.Path(sheet).name
        write_page(root / "hd2x" / folder, name, frames, places, page_w, page_h, PAD)
        write_page(root / folder, name, [(frame, halve(rows)) for frame, rows in frames],
                   [(x // 2, y // 2) for x, y in places], page_w // 2, page_h // 2, PAD // 2)
        for top in (root / "hd2x" / folder, root / folder):
            written += [top / (name + ".png"), top / (name + ".plist")]
    for name, (w, h, paint) in frame_images().items():
        rows = draw(paint, w * 2, h * 2)
        write_image(root / "hd2x" / "obstacles" / name, rows)
        write_image(root / "obstacles" / name, halve(rows))
        written += [root / "hd2x" / "obstacles" / name, root / "obstacles" / name]
    write_record(record, digest, written)
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).write_text("done\n")


if __name__ == "__main__":
    main()
