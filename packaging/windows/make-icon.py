#!/usr/bin/env python3
"""make-icon.py ICONS_DIR OUTPUT.ico: packs artgen's PNG icons (ICONS_DIR/NxN/quorvane.png)
into one Windows icon, each size stored as its PNG."""
import pathlib
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 128, 256)

icons, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
images = []
for size in SIZES:
    data = (icons / f"{size}x{size}" / "quorvane.png").read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"make-icon: {size}x{size} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    if (width, height) != (size, size):
        sys.exit(f"make-icon: {size}x{size} is {width}x{height}")
    images.append((size, data))
header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries, blobs = b"", b""
for size, data in images:
    side = size % 256  # 0 stands for 256
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset + len(blobs))
    blobs += data
output.write_bytes(header + entries + blobs)
