#!/usr/bin/env bash
# Fills the seed corpora of the fuzz targets: the test fixtures, plus a few more variants made with
# ImageMagick (Debian's imagemagick) so that the decoders' other paths are reached from the start.
# Crash inputs found by fuzzing are added to these folders by hand and stay there.
set -euo pipefail
cd "$(dirname "$0")"
fixtures=../tests/fixtures

mkdir -p corpus/image_png corpus/image_jpeg corpus/image_tiff corpus/pvr corpus/bmfont
cp "$fixtures"/images/*.png corpus/image_png/
cp "$fixtures"/images/*.jpg corpus/image_jpeg/
cp "$fixtures"/images/*.tif corpus/image_tiff/
cp "$fixtures"/pvr/*.pvr corpus/pvr/
cp "$fixtures"/fonts/*.fnt "$fixtures"/fonts/baked/*.fnt corpus/bmfont/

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
