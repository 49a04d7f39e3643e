#!/usr/bin/env python3
"""Writes the station's two icons (32x32, 32 bits): a 4x4 grid of cells on
black, green for the main window, yellow for the about box. Run once; the
.ico files are kept in the tree."""
import struct
import sys


def icon(path, rgb):
    w = h = 32
    rows = []
    for y in range(h):
        row = b""
        for x in range(w):
            edge = x % 8 in (0, 7) or y % 8 in (0, 7)
            r, g, b = rgb if not edge else (0, 64, 0)
            if x % 8 in (3, 4) and y % 8 in (3, 4):
                r, g, b = 0, 0, 0
            row += bytes((b, g, r, 255))
        rows.append(row)
    pixels = b"".join(reversed(rows))  # bottom-up
    mask = bytes(4 * h)  # all opaque
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16) + image
    with open(path, "wb") as f:
        f.write(ico)


out = sys.argv[1] if len(sys.argv) > 1 else "."
icon(out + "/Quarnet.ico", (0, 255, 0))
icon(out + "/About.ico", (255, 255, 0))
