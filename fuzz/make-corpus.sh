#!/usr/bin/env bash
# Fills the seed corpora of the fuzz targets: the test fixtures, plus a few more variants made with
# ImageMagick (Debian's imagemagick, which scripts/install-deps does not install: install it by hand
# before running this) and Python's zlib, gzip and plistlib so that the readers' other paths are
# reached from the start.
# Crash inputs found by fuzzing are added to these folders by hand and stay there.
set -euo pipefail
cd "$(dirname "$0")"
fixtures=../tests/fixtures

mkdir -p corpus/image_png corpus/image_jpeg corpus/image_tiff corpus/pvr corpus/bmfont corpus/plist \
  corpus/gzip corpus/ccz
cp "$fixtures"/images/*.png corpus/image_png/
cp "$fixtures"/images/*.jpg corpus/image_jpeg/
cp "$fixtures"/images/*.tif corpus/image_tiff/
cp "$fixtures"/pvr/*.pvr corpus/pvr/
cp "$fixtures"/fonts/*.fnt "$fixtures"/fonts/baked/*.fnt corpus/bmfont/
cp "$fixtures"/plist/plistlib.plist corpus/plist/
cp "$fixtures"/sheets/anims/sheet.plist corpus/plist/sheet-anims.plist
cp "$fixtures"/sheets/secret.plist corpus/plist/secret.plist
cp "$fixtures"/pvr/rgba.pvr.gz corpus/gzip/
mkdir -p corpus/achlb_bin corpus/sprite_sheet corpus/animations corpus/shape_list
cp "$fixtures"/achlb/achlb_1.bin corpus/achlb_bin/
head -c 60 "$fixtures"/achlb/achlb_1.bin >corpus/achlb_bin/cut.bin
cp "$fixtures"/sheets/anims/sheet.plist corpus/sprite_sheet/anims-sheet.plist
cp "$fixtures"/sheets/folder/sheet.plist corpus/sprite_sheet/folder-sheet.plist
cp "$fixtures"/sheets/secret.plist corpus/sprite_sheet/secret.plist
cp "$fixtures/sheets/UI Assets/UI-Assets.plist" corpus/sprite_sheet/ui-assets.plist
cp "$fixtures"/scenery/frames.plist corpus/sprite_sheet/scenery-frames.plist
cp "$fixtures"/avatar/frames.plist corpus/sprite_sheet/avatar-frames.plist
cp "$fixtures"/sheets/anims/walk.plist "$fixtures"/sheets/anims/dance.plist "$fixtures"/sheets/anims/no-format.plist \
  corpus/animations/
cp "$fixtures"/layout/bodies.plist corpus/shape_list/layout-bodies.plist
# From the built sample data, when it is there: body lists, an animation list and definitions.
sample=../build/data/Resources
if [ -d "$sample" ]; then
  cp "$sample"/common.plist "$sample"/collisionmodels-dawn.plist corpus/shape_list/
  cp "$sample"/controller-pc-anim.plist corpus/animations/
  cp "$sample"/obstacles.xml "$sample"/levels_consoles.xml corpus/definitions_xml/
fi
cp "$fixtures"/pvr/rgba.pvr.ccz corpus/ccz/

src='gradient:red-blue'
convert -size 12x10 "$src" -alpha set -channel A -evaluate set 60% +channel -strip corpus/image_png/seed-rgba.png
convert -size 12x10 "$src" -colorspace Gray -depth 16 -alpha set -strip corpus/image_png/seed-grey-alpha16.png
convert -size 12x10 "$src" -interlace PNG -strip corpus/image_png/seed-interlaced.png
convert -size 16x12 "$src" -interlace JPEG -quality 80 -strip corpus/image_jpeg/seed-progressive.jpg
convert -size 16x12 "$src" -sampling-factor 2x2 -quality 60 -strip corpus/image_jpeg/seed-420.jpg
convert -size 12x10 "$src" -compress LZW -strip corpus/image_tiff/seed-lzw.tif
convert -size 12x10 "$src" -compress Zip -endian MSB -strip corpus/image_tiff/seed-zip-msb.tif
convert -size 12x10 "$src" -colors 8 -type Palette -compress RLE -strip corpus/image_tiff/seed-palette.tif
convert -size 12x10 "$src" -colorspace Gray -depth 4 -strip corpus/image_tiff/seed-grey4.tif
convert -size 12x10 "$src" -define tiff:tile-geometry=16x16 -strip corpus/image_tiff/seed-tiled.tif

python3 - <<'PY'
import gzip, plistlib, struct, zlib

def write(path, data):
    with open(path, "wb") as f:
        f.write(data)

# Property lists: an array at the top with every scalar kind, nested containers and an entity.
write("corpus/plist/seed-array.plist", plistlib.dumps(
    [1, -2.5, "a &amp; b", True, False, b"\x00\x01", {"inner": [{"k": "v"}, []], "empty": {}}],
    sort_keys=False))

text = b"Quillow seed text, a little repetitive: " * 8
# zlib and gzip streams; one that inflates past the fuzz targets' 1 MiB cap; one cut short.
write("corpus/gzip/seed-zlib.bin", zlib.compress(text))
write("corpus/gzip/seed-text.gz", gzip.compress(text, mtime=0))
write("corpus/gzip/seed-empty.gz", gzip.compress(b"", mtime=0))
write("corpus/gzip/seed-past-cap.gz", gzip.compress(bytes(2 << 20), mtime=0))
write("corpus/gzip/seed-cut.gz", gzip.compress(text, mtime=0)[:-9])

# CCZ: "CCZ!", compression type 0 (zlib), version, reserved, payload length (big-endian), zlib data.
def ccz(version, length, payload):
    return b"CCZ!" + struct.pack(">HHII", 0, version, 0, length) + zlib.compress(payload)
write("corpus/ccz/seed-v0.ccz", ccz(0, len(text), text))
write("corpus/ccz/seed-wrong-length.ccz", ccz(2, len(text) + 1, text))
write("corpus/ccz/seed-past-cap.ccz", ccz(2, 2 << 20, bytes(2 << 20)))
write("corpus/ccz/seed-encrypted.ccz", b"CCZp" + ccz(2, len(text), text)[4:])
PY

# Levels written by the game's own writer (compressed and not) and the independent minimal level.
mkdir -p corpus/level_file
level_make=${LEVEL_MAKE:-../build/dev/tools/level-make/level-make}
tmp=$(mktemp -d)
# level-make reads the definitions of the folder it writes into: a copy of the sample data's.
resources=${RESOURCES:-../build/data/Resources}
cp -r "$resources" "$tmp/compressed"
cp -r "$resources" "$tmp/plain"
rm -f "$tmp"/compressed/levels/*.dat "$tmp"/plain/levels/*.dat
"$level_make" "$tmp/compressed"
"$level_make" --uncompressed "$tmp/plain"
for f in "$tmp"/compressed/levels/*.dat; do cp "$f" "corpus/level_file/compressed-$(basename "$f")"; done
for f in "$tmp"/plain/levels/*.dat; do cp "$f" "corpus/level_file/plain-$(basename "$f")"; done
rm -rf "$tmp"
cp "$fixtures"/levels/minimal-level.dat corpus/level_file/
# Layout documents: the sample data set's descriptions compiled with our ccbi tool (the one in
# build/dev unless CCBI names another), and the smallest whole document.
ccbi=${CCBI:-../build/dev/tools/ccbi/ccbi}
mkdir -p corpus/layout
for source in ../data/layouts/*.json; do
  "$ccbi" compile "$source" "corpus/layout/$(basename "$source" .json).ccbi"
done
printf 'ibcc\x0c\x00\x02\x00\x06CCNode\x01\x02\x01\x01\x01\x01\x01\x01' > corpus/layout/minimal.ccbi
# Older-format levels, written by the byte builder of the level tests.
QUILLOW_WRITE_FUZZ_SEEDS="$PWD/corpus/level_file" \
    "${WORLD_CORE_TESTS:-../build/dev/tests/game/game_world_core_tests}" --gtest_filter='*WriteFuzzSeeds' >/dev/null
# Levels with level logic (triggers of every kind, events, filters and their connections), written by
# the logic tests, and a multiplayer level whose checkpoints carry their starts, written by the
# checkpoint tests (both in the game's unit tests).
QUILLOW_WRITE_FUZZ_SEEDS="$PWD/corpus/level_file" \
    "${GAME_TESTS:-../build/dev/tests/game/game_tests}" --gtest_filter='*WriteFuzzSeeds' >/dev/null
# A level with an object of each kind and the same objects as a group file; then the damaged levels
# of the hostile-record tests (each one number out of its field's range), kept as regression seeds.
mkdir -p corpus/level_group
hostile_tests=${HOSTILE_TESTS:-../build/dev/tests/game/game_world_sim_launch_tests}
QUILLOW_WRITE_FUZZ_SEEDS="$PWD/corpus/level_file" QUILLOW_WRITE_GROUP_SEEDS="$PWD/corpus/level_group" \
    "$hostile_tests" --gtest_filter='DamagedRecordsTest.WriteFuzzSeeds' >/dev/null
QUILLOW_WRITE_FUZZ_SEEDS="$PWD/corpus/level_file" "$hostile_tests" --gtest_filter='DamagedRecordsTest.*' >/dev/null
# The group target's templates are level files: the sample levels and the one with each kind.
cp corpus/level_file/plain-*.dat corpus/level_file/every-kind.dat corpus/level_group/
# The editor's user groups: the sample data's built-in group files and the group with each kind; its
# slots: the editor's level fixtures, the level with each kind, a sample level and two damaged ones.
mkdir -p corpus/editor_user_groups corpus/editor_slot
cp "$resources"/editor/objectgroups/*.dat corpus/level_group/every-kind-group.dat "$fixtures"/editor/truncated.dat \
  corpus/editor_user_groups/
cp "$fixtures"/editor/*.dat corpus/editor_slot/
cp corpus/level_file/every-kind.dat corpus/level_file/compressed-level1.dat \
  corpus/level_file/damaged-button-trigger-density-near-zero.dat corpus/level_file/damaged-checkpoint-spawn-nan.dat \
  corpus/level_file/damaged-group-hides-a-non-member.dat \
  corpus/level_file/damaged-link-to-an-absent-player-takes-the-end-point.dat \
  "$fixtures"/properties/every-class.dat corpus/editor_slot/
# The template whose force aims at a marker the merge leaves out, for the group and template target;
# the co-op level whose start is linked back to its checkpoint, the group with a link to an absent
# player and the one whose backgrounds lack their records (also a user group).
cp corpus/level_file/damaged-template-force-aims-at-the-end-point.dat \
  corpus/level_file/damaged-start-linked-back-to-its-checkpoint.dat \
  corpus/level_file/damaged-group-link-to-an-absent-player.dat \
  corpus/level_file/damaged-group-backgrounds-without-records.dat corpus/level_group/
cp corpus/level_file/damaged-group-backgrounds-without-records.dat corpus/editor_user_groups/
# The merges into the co-op and the versus level start from the same seeds.
mkdir -p corpus/level_group_coop corpus/level_group_versus
cp corpus/level_group/* corpus/level_group_coop/
cp corpus/level_group/* corpus/level_group_versus/
# The level whose group hides an object the load takes away, opened by the editor in the program tests.
cp corpus/level_file/damaged-group-hides-a-non-member.dat "$fixtures"/levels/group-hides-a-non-member.dat
# Input recordings: the committed one, four players written by qsim (the one in build/dev unless
# QSIM names another) on the sample level it made, and a hand-written one with respawns and events.
mkdir -p corpus/save_file
cp "$fixtures"/save/*.bin corpus/save_file/
mkdir -p corpus/commsave
cp "$fixtures"/commsave/*.bin corpus/commsave/
python3 - <<'PY'
import struct
# Version 4 with a record of an unknown layout (no fields) and one of layout 6; a version 2 file
# whose count is far above its records; a version the reader does not know.
def seed(name, b): open("corpus/commsave/" + name, "wb").write(b)
seed("unknown-layout", b"\x04DHSC" + struct.pack("<I", 2) + struct.pack("<IB", 5, 9)
     + struct.pack("<IBBB5s19sffbq", 6, 6, 3, 0x1F, b"SIXSX", b"2024-01-02 03:04:05", 0.5, 1.5, 2, -7)
     + struct.pack("<3i", 1, 2, 3))
seed("count-too-large", b"\x02DHSC" + struct.pack("<I", 0xFFFFFFFF) + struct.pack("<IBBB", 5, 1, 3, 1))
seed("version-9", b"\x09DHSC" + struct.pack("<I", 1) + struct.pack("<IBBB", 5, 1, 3, 1))
PY

mkdir -p corpus/input_recording
cp "$fixtures"/recordings/*.qrec corpus/input_recording/
"${QSIM:-../build/dev/tools/qsim/qsim}" ../build/data/Resources/levels/level900.dat --players 4 --input-seed 3 \
    --ticks 30 --record corpus/input_recording/seed-4players.qrec >/dev/null
python3 - <<'PY'
import struct
# One player, two ticks; a respawn at tick 1; event kind 2 at tick 0, kinds 2 and 7 at tick 1.
b = b"QREC" + struct.pack("<HBI", 1, 1, 12345)
values = [1.0, 0.0, 0.5, 0.0, 0.25, 0.0, 1.0, 0.0, 0.0, 0.0]
b += struct.pack("<I", len(values)) + b"".join(struct.pack("<f", v) for v in values)
b += struct.pack("<I", 1) + struct.pack("<i", 1)
b += struct.pack("<I", 2) + struct.pack("<iIi", 0, 1, 2) + struct.pack("<iIii", 1, 2, 2, 7)
open("corpus/input_recording/seed-events.qrec", "wb").write(b)
PY

# The response cache: a u32 index length, the index file, then the data file.
mkdir -p corpus/netcache
python3 - <<'PY'
import struct
def words(*v): return b"".join(struct.pack("<I", x) for x in v)
cap = 8388608
def seed(name, index, data):
    open("corpus/netcache/" + name, "wb").write(struct.pack("<I", len(index)) + index + data)
seed("one-entry", words(1, 2) + words(5, 6, 0, 14, 2000) + words(0, 0, 14, cap - 14, 0), words(10) + b"0123456789")
seed("expired-between-free", words(1, 3) + words(0, 0, 0, 8, 0) + words(7, 7, 8, 9, 10) + words(0, 0, 17, cap - 17, 0),
     bytes(8) + words(5) + b"hello")
seed("length-mismatch", words(1, 2) + words(5, 6, 0, 14, 2000) + words(0, 0, 14, cap - 14, 0), words(11) + b"0123456789")
seed("short-of-range", words(1, 1) + words(0, 0, 0, 100, 0), b"")
seed("count-too-large", words(1, 1000) + words(0, 0, 0, cap, 0), b"")
PY

# The user's files as the program reads them from its folder: the community progress files and the
# saves (as the cloud copy) of the targets above; the level thumbnails, each behind four bytes of
# limits (byte limit, longest side, two factors of the pixel budget; 255 each: the widest).
mkdir -p corpus/community_progress_file corpus/cloud_copy corpus/remote_thumbnail
cp corpus/commsave/* corpus/community_progress_file/
cp corpus/save_file/* corpus/cloud_copy/
python3 - <<'PY'
def seed(name, limits, picture):
    open("corpus/remote_thumbnail/" + name, "wb").write(bytes(limits) + open(picture, "rb").read())
seed("wide-limits-colour.jpg", [255, 255, 255, 255], "corpus/image_jpeg/colour.jpg")
seed("wide-limits-progressive.jpg", [255, 255, 255, 255], "corpus/image_jpeg/seed-progressive.jpg")
seed("narrow-side-rgb.png", [255, 1, 255, 255], "corpus/image_png/rgb.png")
seed("small-budget-palette.png", [255, 255, 1, 1], "corpus/image_png/palette-trns.png")
seed("byte-limit-grey.jpg", [0, 255, 255, 255], "corpus/image_jpeg/grey.jpg")
seed("interlaced.png", [255, 255, 255, 255], "corpus/image_png/seed-interlaced.png")
PY
