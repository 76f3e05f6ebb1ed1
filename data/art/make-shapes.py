#!/usr/bin/env python3
"""Writes the sample data set's body lists: the collision shapes of the obstacles, the edges, the
avatar, the joints' icons and the error object, in the property-list schema of the physics shape
cache (plistlib only, so the output is the same bytes on every run).

    make-shapes.py <Resources folder> [<copies>]

writes collisionmodels.plist, common.plist, tools.plist and collisionmodels-{dawn,day,dusk,night}.plist.
With copies > 1 every list also holds that many numbered copies of each body ("name~2", ...), for
measuring how start-up grows with the data.
"""
import math
import pathlib
import plistlib
import sys

PTM = 64.0  # points per metre


def point(x, y):
    return "{%g,%g}" % (x, y)


def fixture(kind, density=1.0, friction=0.5, restitution=0.1, sensor=0, category=2, **shape):
    f = {
        "density": density,
        "friction": friction,
        "restitution": restitution,
        "filter_categoryBits": category,
        "filter_maskBits": 65535,
        "filter_groupIndex": 0,
        "isSensor": sensor,
        "id": 0,
        "fixture_type": kind,
    }
    f.update(shape)
    return f


def box(w, h, **kw):
    x, y = w / 2, h / 2
    return fixture("POLYGON", polygons=[[point(-x, -y), point(x, -y), point(x, y), point(-x, y)]], **kw)


def ngon(radius, sides, **kw):
    pts = [point(radius * math.cos(2 * math.pi * i / sides), radius * math.sin(2 * math.pi * i / sides))
           for i in range(sides)]
    return fixture("POLYGON", polygons=[pts], **kw)


def circle(radius, **kw):
    return fixture("CIRCLE", circle={"radius": radius, "position": point(0, 0)}, **kw)


def body(*fixtures, anchor=(0.5, 0.5)):
    return {"anchorpoint": point(*anchor), "fixtures": list(fixtures)}


def flipped(definition):
    """The body mirrored left to right, as the "-flipX" twin of an obstacle that is not symmetric."""
    def mirror(text):
        x, y = (float(v) for v in text.strip("{}").split(","))
        return point(-x, y)
    twin = {"anchorpoint": None, "fixtures": []}
    ax, ay = (float(v) for v in definition["anchorpoint"].strip("{}").split(","))
    twin["anchorpoint"] = point(1.0 - ax, ay)
    for f in definition["fixtures"]:
        g = dict(f)
        if "polygons" in g:
            g["polygons"] = [[mirror(p) for p in reversed(polygon)] for polygon in g["polygons"]]
        if "circle" in g:
            g["circle"] = dict(g["circle"], position=mirror(g["circle"]["position"]))
        twin["fixtures"].append(g)
    return twin


def offset_box(x0, y0, x1, y1, **kw):
    return fixture("POLYGON", polygons=[[point(x0, y0), point(x1, y0), point(x1, y1), point(x0, y1)]], **kw)


# The emitters' barrels point along their local up; the cannon's carriage sits off to one side.
CANNON = body(circle(28, density=1.0, category=4), offset_box(-10, 0, 10, 72, density=0.4, category=4),
              offset_box(-56, -20, -28, 8, density=0.4, category=4), anchor=(0.6, 0.4))
TURRET = body(circle(24, density=1.0, category=4), offset_box(-6, 0, 6, 56, density=0.4, category=4),
              offset_box(-44, -16, -24, 4, density=0.4, category=4), anchor=(0.6, 0.4))

OBSTACLES = {
    "stone-slab": body(box(192, 32)),
    "pine-crate": body(box(64, 64, density=0.6, category=4)),
    "ember-keg": body(ngon(28, 8, density=0.8, category=4)),
    "tar-pad": body(box(128, 16)),
    "windmill-arm": body(box(256, 24, density=0.5, category=4), box(24, 96, density=0.5, category=4)),
    "thorn-bush": body(ngon(40, 7, sensor=1)),
    "sea-mine": body(circle(30, density=0.9, category=4)),
    "chain-link": body(box(128, 24, density=0.5, category=4)),
    "pebble-cannon": CANNON,
    "pebble-cannon-flipX": flipped(CANNON),
    "pebble": body(circle(10, density=1.5, restitution=0.3, category=4)),
    "buzz-saw": body(ngon(36, 8, density=1.2, category=4)),
    "laser-turret": TURRET,
    "laser-turret-flipX": flipped(TURRET),
    "laser-post": body(box(24, 96)),
}
COMMON = {
    "avatar-round": body(circle(24, density=1.0, restitution=0.3, category=4)),
    # The avatar's own bodies, drawn at four times the size they are used at.
    "avatar-1": body(circle(64, density=1.0, friction=0.3, restitution=0.3, category=4)),
    "avatar-cube-1": body(box(112, 112, density=1.0, friction=0.3, restitution=0.2, category=4)),
    "edge-grass": body(box(256, 48), anchor=(0.5, 1.0)),
    "edge-rock": body(box(256, 56), anchor=(0.5, 1.0)),
    "error-object": body(box(64, 64)),
    "delete-off": body(box(48, 48, sensor=1)),
    # The eyes: large enough to read on the avatar, whose body sprite carries them at a quarter.
    "eye": body(circle(16, sensor=1)),
    # The exit pipe: its two walls from the tip back along the pipe's axis (+x is where it points);
    # the sprite hangs on the anchor 16 points behind its right end.
    "tube-tip": body(offset_box(-144, 38, 16, 56), offset_box(-144, -56, 16, -38), anchor=(0.9, 0.5)),
}
# The power-up items: a ball each, in the item category (its mask lets them touch everything).
COMMON.update({"item-" + name: body(circle(15, density=0.4, friction=0.4, restitution=0.3, category=8))
               for name in ("heavy", "light", "speed", "slow", "superball", "sticky", "fastforward",
                            "slowmotion", "rollforward", "rollbackward", "clone", "superclone")})
def portal(width):
    """A portal facing +y: the rim, two solid posts (category 0x2000) either side, first; between
    them the passage, a sensor (0x4000) from a little behind the centre to the front, so that the
    centre lies inside it; around the front the exit zone, a sensor (0x8000)."""
    half = width / 2
    post = dict(category=0x2000, friction=0.3)
    return body(
        fixture("POLYGON", polygons=[[point(-half - 16, -24), point(-half, -24), point(-half, 24),
                                      point(-half - 16, 24)]], **post),
        fixture("POLYGON", polygons=[[point(half, -24), point(half + 16, -24), point(half + 16, 24),
                                      point(half, 24)]], **post),
        box(width, 32, sensor=1, category=0x4000) | {"polygons": [[point(-half, -8), point(half, -8),
                                                                    point(half, 24), point(-half, 24)]]},
        box(2 * width, 160, sensor=1, category=0x8000) | {"polygons": [[point(-width, -40), point(width, -40),
                                                                         point(width, 120),
                                                                         point(-width, 120)]]})


TOOLS = {name: body(circle(16, sensor=1)) for name in
         ("joint-revolute", "joint-weld", "joint-prismatic", "joint-distance", "filler-rectangle",
          "filler-circle", "label", "toner")}
# The editor's handles of the level frame: the border markers, the checkpoints by role, the further
# players' starts and the group icon.
TOOLS.update({name: body(circle(20, sensor=1)) for name in
              ("editor-blackpoint", "editor-cp-start-2", "editor-cp-checkpoint-2", "editor-cp-end-2",
               "start-2", "start-3", "start-4", "group-icon")})
TOOLS["portal-bg"] = portal(80)
# The area trigger's editor handle, and the button: a pedestal 2 m wide whose top is 0.9 m above
# its origin, a cap (1.6 m above the origin while up) and the shaft that hangs 0.7 m below the cap.
TOOLS["trigger-area"] = body(circle(16, sensor=1))
# Every value source and filter is picked by the same handle.
TOOLS["logic-handle"] = body(circle(16, sensor=1))
TOOLS["button-base"] = body(box(128, 115))
TOOLS["button"] = body(box(56, 20, density=0.5))
TOOLS["button-shaft"] = body(box(16, 64, density=0.5))
TOOLS["portal-cube-bg"] = portal(56)
# The force markers: the gravity changer and the time scape stand in play, and let everything
# through; the fan and the magnet are picked by a handle in the editor only.
TOOLS["gravity-changer"] = body(circle(24, sensor=1))
TOOLS["timescape"] = body(circle(24, sensor=1))
TOOLS["blow-vacuum"] = body(circle(16, sensor=1))
TOOLS["magnet"] = body(circle(16, sensor=1))
# The object emitter: a handle in the editor only, like the fan's.
TOOLS["object-emitter"] = body(circle(16, sensor=1))
# The times of day have their own, slightly rounder, versions of the ground pieces.
TIME_OF_DAY = {
    "edge-grass": body(box(256, 44), anchor=(0.5, 1.0)),
    "edge-rock": body(box(256, 60), anchor=(0.5, 1.0)),
    # The scenery graphics of background.xml: the editor picks them by these bodies, and their
    # sprites sit on them by the anchors.
    "bush": body(box(96, 64), anchor=(0.5, 0.0)),
    "rock": body(box(64, 48), anchor=(0.5, 0.0)),
    "tree": body(box(48, 192), anchor=(0.5, 0.0)),
    "cloud": body(box(160, 64)),
    "hills-far": body(box(256, 96), anchor=(0.5, 0.0)),
    # The ground piece: earth and grass with far fields over them; the sky is a layer of its own,
    # furthest back, laid by the levels from its lower left corner.
    "ground": body(box(256, 160), anchor=(0.0, 0.0)),
    "sky": body(box(256, 900), anchor=(0.0, 0.0)),
}


def with_copies(bodies, copies):
    out = dict(bodies)
    for n in range(2, copies + 1):
        out.update({"%s~%d" % (name, n): value for name, value in bodies.items()})
    return out


def main():
    root = pathlib.Path(sys.argv[1])
    copies = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    lists = {
        "collisionmodels.plist": OBSTACLES,
        "common.plist": COMMON,
        "tools.plist": TOOLS,
        "collisionmodels-dawn.plist": TIME_OF_DAY,
        "collisionmodels-day.plist": TIME_OF_DAY,
        "collisionmodels-dusk.plist": TIME_OF_DAY,
        "collisionmodels-night.plist": TIME_OF_DAY,
    }
    root.mkdir(parents=True, exist_ok=True)
    for name, bodies in lists.items():
        document = {"bodies": with_copies(bodies, copies), "metadata": {"format": 1, "ptm_ratio": PTM}}
        with open(root / name, "wb") as out:
            plistlib.dump(document, out, sort_keys=True)


if __name__ == "__main__":
    main()
