#!/usr/bin/env python3
"""The frame table of the world's sheets (data/art/frames.tsv) against the built data folder: every
frame with a body is as large as that body of the shape lists around its anchor point, and shows
at least a readable size at the scale the game draws it; every sheet holds exactly the table's
frames, at the table's size in "hd2x/" and at half of it in the folder's top. The planted cases
change one thing in a copy of what was read and must each be reported.

    frame_table_test.py <Resources folder>
"""
import copy
import os
import plistlib
import struct
import sys
import unittest

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "art", "frames.tsv")
RESOURCES = None
READABLE_POINTS = 8.0  # the least a frame with a body may show across at its scale


def read_table(path):
    rows = []
    with open(path) as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            sheet, frame, shape, scale, width, height = line.split("\t")
            rows.append({"sheet": sheet, "frame": frame, "shape": shape, "scale": float(scale),
                         "width": int(width), "height": int(height)})
    return rows


def point(text):
    x, y = (float(v) for v in text.strip("{}").split(","))
    return x, y


def rect_size(text):
    """The size of a frame list's "{{x,y},{w,h}}"."""
    numbers = [int(float(v)) for v in text.replace("{", "").replace("}", "").split(",")]
    return numbers[2], numbers[3]


def body_extent(body):
    """The size in points of the smallest frame that holds the body's solid fixtures (all of them
    when none is solid) around its anchor point; an axis anchored at an edge takes the body's
    length along it."""
    fixtures = [f for f in body["fixtures"] if not f.get("isSensor")] or body["fixtures"]
    xs, ys = [], []
    for fixture in fixtures:
        if "circle" in fixture:
            cx, cy = point(fixture["circle"]["position"])
            r = float(fixture["circle"]["radius"])
            xs += [cx - r, cx + r]
            ys += [cy - r, cy + r]
        for polygon in fixture.get("polygons", []):
            for p in polygon:
                x, y = point(p)
                xs.append(x)
                ys.append(y)
    ax, ay = point(body["anchorpoint"])

    def around(low, high, anchor):
        if 0.0 < anchor < 1.0:
            return max(-low / anchor, high / (1.0 - anchor))
        return high - low
    return around(min(xs), max(xs), ax), around(min(ys), max(ys), ay)


def png_size(path):
    with open(path, "rb") as image:
        head = image.read(24)
    return struct.unpack(">II", head[16:24])


def read_data(resources, rows):
    """What the checks read: the shape lists the rows name and both frame lists of every sheet."""
    data = {"shapes": {}, "sheets": {}}
    for row in rows:
        if row["shape"] != "-":
            listed = row["shape"].split(":")[0]
            if listed not in data["shapes"]:
                with open(os.path.join(resources, listed + ".plist"), "rb") as shapes:
                    data["shapes"][listed] = plistlib.load(shapes)["bodies"]
        sheet = row["sheet"]
        if sheet not in data["sheets"]:
            lists = {}
            for scale, folder in ((2, "hd2x"), (1, "")):
                path = os.path.join(resources, folder, sheet + ".plist")
                with open(path, "rb") as frames:
                    document = plistlib.load(frames)
                image = os.path.join(os.path.dirname(path), document["metadata"]["textureFileName"])
                lists[scale] = {"frames": {name: rect_size(entry["frame"]) for name, entry in document["frames"].items()},
                                "page": rect_size("{{0,0}," + document["metadata"]["size"] + "}"),
                                "image": png_size(image)}
            data["sheets"][sheet] = lists
    return data


def problems(rows, data):
    """Every disagreement between the table, the shape lists and the sheets, as text."""
    found = []
    for row in rows:
        name = row["sheet"] + " " + row["frame"]
        if row["width"] % 2 or row["height"] % 2:
            found.append("%s: %dx%d cannot be halved" % (name, row["width"], row["height"]))
        if row["shape"] != "-":
            listed, body = row["shape"].split(":")
            definition = data["shapes"].get(listed, {}).get(body)
            if definition is None:
                found.append("%s: no body %s" % (name, row["shape"]))
            else:
                w, h = body_extent(definition)
                if abs(row["width"] / 2.0 - w) > 0.5 or abs(row["height"] / 2.0 - h) > 0.5:
                    found.append("%s: %dx%d pixels, but its body is %.1fx%.1f points" %
                                 (name, row["width"], row["height"], w, h))
                shown = min(w, h) * row["scale"]
                if shown < READABLE_POINTS:
                    found.append("%s: shows only %.1f points across" % (name, shown))
        for scale in (2, 1):
            listed = data["sheets"][row["sheet"]][scale]["frames"]
            want = (row["width"] * scale // 2, row["height"] * scale // 2)
            if row["frame"] not in listed:
                found.append("%s: missing at content scale %d" % (name, scale))
            elif tuple(listed[row["frame"]]) != want:
                found.append("%s: %s at content scale %d, not %s" % (name, listed[row["frame"]], scale, want))
    for sheet, lists in data["sheets"].items():
        named = {row["frame"] for row in rows if row["sheet"] == sheet}
        for scale, listed in lists.items():
            for frame in sorted(set(listed["frames"]) - named):
                found.append("%s %s: at content scale %d but not in the table" % (sheet, frame, scale))
            if tuple(listed["page"]) != tuple(listed["image"]):
                found.append("%s: page %s but image %s at content scale %d" %
                             (sheet, listed["page"], listed["image"], scale))
    return found


class FrameTableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = read_table(TABLE)
        cls.data = read_data(RESOURCES, cls.rows)

    def test_the_built_sheets_and_shape_lists_agree_with_the_table(self):
        self.assertEqual(problems(self.rows, self.data), [])

    def test_each_planted_fault_is_reported(self):
        crate = next(r for r in self.rows if r["frame"] == "pine-crate.png")
        avatar = next(r for r in self.rows if r["frame"] == "pip-body.png")
        sheet = "obstacles/obstacles"

        def frame_drawn_small(rows, data):
            data["sheets"][sheet][2]["frames"]["pine-crate.png"] = (32, 32)

        def half_frame_not_halved(rows, data):
            data["sheets"][sheet][1]["frames"]["pine-crate.png"] = (128, 128)

        def frame_left_out(rows, data):
            del data["sheets"][sheet][1]["frames"]["pine-crate.png"]

        def stray_frame(rows, data):
            data["sheets"][sheet][2]["frames"]["stray.png"] = (8, 8)

        def body_grew(rows, data):
            body = data["shapes"]["collisionmodels"]["pine-crate"]
            body["fixtures"][0]["polygons"] = [["{-40,-32}", "{40,-32}", "{40,32}", "{-40,32}"]]

        def avatar_too_small_at_its_scale(rows, data):
            row = rows[rows.index(avatar)]
            row["width"] = row["height"] = 56
            data["sheets"]["avatars/pip"][2]["frames"]["pip-body.png"] = (56, 56)
            data["sheets"]["avatars/pip"][1]["frames"]["pip-body.png"] = (28, 28)
            data["shapes"]["common"]["avatar-1"]["fixtures"][0]["circle"]["radius"] = 14

        def odd_size(rows, data):
            rows[rows.index(crate)]["width"] = 127

        def page_and_image_differ(rows, data):
            data["sheets"][sheet][2]["image"] = (1, 1)

        cases = [frame_drawn_small, half_frame_not_halved, frame_left_out, stray_frame, body_grew,
                 avatar_too_small_at_its_scale, odd_size, page_and_image_differ]
        for plant in cases:
            with self.subTest(plant.__name__):
                rows, data = copy.deepcopy(self.rows), copy.deepcopy(self.data)
                plant(rows, data)
                self.assertNotEqual(problems(rows, data), [])


if __name__ == "__main__":
    RESOURCES = sys.argv.pop(1)
    unittest.main()
