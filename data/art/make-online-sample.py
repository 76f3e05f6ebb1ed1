#!/usr/bin/env python3
"""Draws the sample online level list: "online_levels.xml" with the online packs 4 and 5 in the
single-player, co-op and multiplayer lists (level ids above 999999; the single-player levels with
their missions), and one JPEG thumbnail per level under "thumbs/", each a sky gradient with hills
and a sun whose colours follow the level id.

The JPEG writer is a plain baseline encoder (YCbCr 4:4:4, the standard tables) so that the sample
needs nothing but Python. Usage: make-online-sample.py OUTPUT_FOLDER [HOST]

A run whose inputs match those of the last run recorded in the output folder (".online-sample") writes
nothing: every build folder fills the same data folder."""
import math
import os
import pathlib
import sys

from sheet import already_made, files_digest, write_record

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39,
          46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17,
          22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78,
          87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
            99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435"
    "363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798"
    "999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4"
    "f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "00010203110405213106124151076171132232810814429 1a1b1c109233352f0156272d10a162434e125f11718191a2627282"
    "92a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a9293"
    "9495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9"
    "eaf2f3f4f5f6f7f8f9fa".replace(" ", "")))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.bits += length
        while self.bits >= 8:
            byte = (self.acc >> (self.bits - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.bits -= 8
        self.acc &= (1 << self.bits) - 1

    def flush(self):
        if self.bits:
            self.write((1 << (8 - self.bits)) - 1, 8 - self.bits)


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
SCALE = [1 / math.sqrt(2)] + [1.0] * 7  # the transform's scale of each frequency


def fdct(block):
    """The 64 coefficients of a block of 8 rows of 8 samples, row by row."""
    # The sum along each row against each horizontal frequency does not depend on the vertical
    # frequency, so it is worked out once per row and frequency.
    sums = [[r0 * c0 + r1 * c1 + r2 * c2 + r3 * c3 + r4 * c4 + r5 * c5 + r6 * c6 + r7 * c7
             for c0, c1, c2, c3, c4, c5, c6, c7 in COS]
            for r0, r1, r2, r3, r4, r5, r6, r7 in block]
    columns = list(zip(*sums))
    out = []
    for v, (c0, c1, c2, c3, c4, c5, c6, c7) in enumerate(COS):
        cv = SCALE[v]
        for u, (s0, s1, s2, s3, s4, s5, s6, s7) in enumerate(columns):
            out.append(0.25 * SCALE[u] * cv *
                       (c0 * s0 + c1 * s1 + c2 * s2 + c3 * s3 + c4 * s4 + c5 * s5 + c6 * s6 + c7 * s7))
    return out


def category(value):
    value = abs(value)
    n = 0
    while value:
        n += 1
        value >>= 1
    return n


def encode_block(writer, block, quant, dc_codes, ac_codes, previous):
    coefficients = fdct(block)
    q = [round(coefficients[i] / quant[i]) for i in ZIGZAG]
    diff = q[0] - previous
    size = category(diff)
    writer.write(*dc_codes[size])
    if size:
        writer.write(diff if diff >= 0 else diff + (1 << size) - 1, size)
    run = 0
    for i in range(1, 64):
        if q[i] == 0:
            run += 1
            continue
        while run > 15:
            writer.write(*ac_codes[0xF0])
            run -= 16
        size = category(q[i])
        writer.write(*ac_codes[(run << 4) | size])
        writer.write(q[i] if q[i] >= 0 else q[i] + (1 << size) - 1, size)
        run = 0
    if run:
        writer.write(*ac_codes[0x00])
    return q[0]


def jpeg(width, height, pixel):
    """Baseline JPEG bytes of the picture; pixel(x, y) gives (r, g, b)."""
    # Each plane as rows, lengthened to whole blocks by repeating the last column and row.
    planes = [[], [], []]
    for y in range(height):
        colours = [pixel(x, y) for x in range(width)]
        luma = [0.299 * r + 0.587 * g + 0.114 * b - 128 for r, g, b in colours]
        blue = [-0.168736 * r - 0.331264 * g + 0.5 * b for r, g, b in colours]
        red = [0.5 * r - 0.418688 * g - 0.081312 * b for r, g, b in colours]
        for plane, row in zip(planes, (luma, blue, red)):
            plane.append(row + row[-1:] * (-width % 8))
    for plane in planes:
        plane += plane[-1:] * (-height % 8)
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    quants = [LUMA_Q, CHROMA_Q]
    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = [row[bx:bx + 8] for row in planes[c][by:by + 8]]
                t = 0 if c == 0 else 1
                previous[c] = encode_block(writer, block, quants[t], dc[t], ac[t], previous[c])
    writer.flush()

    def segment(marker, payload):
        return bytes([0xFF, marker]) + (len(payload) + 2).to_bytes(2, "big") + payload

    out = bytearray(b"\xff\xd8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for index, table in enumerate(quants):
        out += segment(0xDB, bytes([index]) + bytes(table[ZIGZAG[i]] for i in range(64)))
    out += segment(0xC0, bytes([8]) + height.to_bytes(2, "big") + width.to_bytes(2, "big") +
                   bytes([3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for klass, index, table in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        out += segment(0xC4, bytes([(klass << 4) | index]) + bytes(table[0]) + bytes(table[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.out + b"\xff\xd9"
    return bytes(out)


def thumbnail(level_id, width=128, height=96):
    hue = (level_id * 37) % 360
    sky_top = colour(hue, 0.45, 0.85)
    sky_bottom = colour(hue + 30, 0.25, 0.98)
    hill = colour(hue + 150, 0.55, 0.55)
    sun_x = 20 + (level_id * 13) % (width - 40)
    ridge = [height * (0.35 + 0.12 * math.sin(x / 11.0 + level_id)) for x in range(width)]

    def pixel(x, y):
        top = height - 1 - y  # y grows downwards in the file
        if top < ridge[x]:
            return hill
        if (x - sun_x) ** 2 + (top - height * 0.72) ** 2 < 100:
            return (255, 236, 150)
        t = top / height
        return (int(sky_bottom[0] * (1 - t) + sky_top[0] * t), int(sky_bottom[1] * (1 - t) + sky_top[1] * t),
                int(sky_bottom[2] * (1 - t) + sky_top[2] * t))

    return jpeg(width, height, pixel)


def colour(hue, saturation, value):
    h = (hue % 360) / 60.0
    c = value * saturation
    x = c * (1 - abs(h % 2 - 1))
    r, g, b = [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][int(h) % 6]
    m = value - c
    return tuple(int(255 * (v + m)) for v in (r, g, b))


# The sample list: (list, pack, number of levels, first level id).
PACKS = [("sp_levels", 4, 8, 1000001), ("sp_levels", 5, 24, 1000101), ("coop_levels", 4, 4, 1000201),
         ("coop_levels", 5, 3, 1000301), ("mp_levels", 4, 4, 1000401), ("mp_levels", 5, 3, 1000501)]
NAMES = ["Cloud Harbour", "Kite Market", "Rainbarrel Run", "Lantern Reach", "Gust Gully", "Pebble Steps",
         "Sundial Square", "Copper Vanes"]
AUTHORS = ["Marta", "Ilya", "Noor", "Tobias", "Wen"]


def main():
    out = sys.argv[1]
    host = sys.argv[2] if len(sys.argv) > 2 else "static.test"
    here = pathlib.Path(__file__).resolve().parent
    record = pathlib.Path(out) / ".online-sample"
    digest = files_digest([here / "make-online-sample.py", here / "sheet.py"]) + " " + host
    if already_made(record, digest):
        return
    record.unlink(missing_ok=True)
    written = []
    os.makedirs(os.path.join(out, "thumbs"), exist_ok=True)
    lists = {}
    for name, pack, count, first in PACKS:
        rows = []
        for k in range(count):
            level_id = first + k
            title = NAMES[k % len(NAMES)] + ("" if k < len(NAMES) else " " + str(k // len(NAMES) + 1))
            missions = ""
            if name == "sp_levels":
                # A single-player level starts only with its three missions: finish it, finish it in
                # time, finish it without losing a clone.
                missions = (' missionId1="0" missionId2="1" missionId3="3" missionValue1="0" missionValue2="%d" '
                            'missionValue3="0"' % (60 + 10 * (k % 4)))
            rows.append('      <level id="%d" version="1" name="%s" author="%s" thumb_url="https://%s/thumbs/%d.jpg" '
                        'data_url="https://%s/levels/%d.dat"%s/>' % (level_id, title, AUTHORS[k % len(AUTHORS)],
                                                                     host, level_id, host, level_id, missions))
            with open(os.path.join(out, "thumbs", "%d.jpg" % level_id), "wb") as f:
                f.write(thumbnail(level_id))
            written.append(os.path.join(out, "thumbs", "%d.jpg" % level_id))
        lists.setdefault(name, []).append('    <pack id="%d">\n     <dawn>\n%s\n     </dawn>\n    </pack>'
                                          % (pack, "\n".join(rows)))
    with open(os.path.join(out, "online_levels.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<online_levels>\n')
        for name in ("sp_levels", "coop_levels", "mp_levels"):
            f.write("  <%s>\n%s\n  </%s>\n" % (name, "\n".join(lists[name]), name))
        f.write("</online_levels>\n")
    write_record(record, digest, written + [os.path.join(out, "online_levels.xml")])


if __name__ == "__main__":
    main()
