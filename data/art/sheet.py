"""What the art scripts share: PNG encoding, sprite sheets with their frame lists, and the record that
lets a script skip a run whose inputs have not changed."""
import hashlib
import pathlib
import plistlib
import struct
import sys
import zlib


def png_bytes(width, height, rgba):
    """An RGBA PNG of the given size; rgba holds width * height * 4 bytes, row by row from the top, with
    straight (not premultiplied) alpha, as a PNG holds it."""
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rgba = bytes(rgba)
    rows = b"".join(b"\x00" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def write_sheet(folder, name, page_w, page_h, rgba, frames):
    """Writes name.png and its frame list name.plist into folder; frames are (frame name, x, y, w, h)."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / (name + ".png")).write_bytes(png_bytes(page_w, page_h, rgba))
    sheet = {
        "frames": {
            frame: {
                "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
                "offset": "{0,0}",
                "rotated": False,
                "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
                "sourceSize": "{%d,%d}" % (w, h),
            }
            for frame, x, y, w, h in frames
        },
        "metadata": {"format": 2, "textureFileName": name + ".png", "size": "{%d,%d}" % (page_w, page_h)},
    }
    with open(folder / (name + ".plist"), "wb") as out:
        plistlib.dump(sheet, out, sort_keys=True)


def files_digest(paths):
    """What a script's output is made from: the given files (the script and what it reads) and the
    Python that runs it."""
    digest = hashlib.sha256(sys.version.encode())
    for path in paths:
        digest.update(pathlib.Path(path).read_bytes())
    return digest.hexdigest()


def already_made(record, digest):
    """Whether a data folder holds every file of an earlier run from the same inputs, by that run's
    record (every build folder fills the same data folder)."""
    try:
        lines = pathlib.Path(record).read_text().splitlines()
    except OSError:
        return False
    folder = pathlib.Path(record).parent
    return len(lines) > 1 and lines[0] == digest and all((folder / name).is_file() for name in lines[1:])


def write_record(record, digest, written):
    """Records a finished run: its inputs' digest, then the files it wrote (relative to the record's
    folder). Written last, so that a run cut short leaves none; a run removes the old record first."""
    record = pathlib.Path(record)
    record.write_text("\n".join([digest] + [str(pathlib.Path(path).relative_to(record.parent))
                                            for path in written]) + "\n")
