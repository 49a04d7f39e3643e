#!/usr/bin/env python3
"""Checks a screenshot of the display test program: each cell's text colour
around the cell's centre, no other state's colour in its text area, the
frame colours and the black background; the header's yellow text.
Arguments: the screenshot as binary PPM, and "x y w h" (client origin on
the screen and screen size) as the program wrote it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "stationrun"))
from stationrun import read_ppm  # noqa: E402

GREEN, YELLOW, RED, WHITE = (0, 255, 0), (255, 255, 0), (255, 0, 0), (255, 255, 255)
TEXT_COLOURS = [GREEN, YELLOW, RED, WHITE]
# The program's cells: states READY, DOWNLOAD, SUCCESS, FAIL, empty by
# index mod 5; cell 5 was turned from READY to DOWNLOAD by a repaint.
STATE_COLOUR = [GREEN, YELLOW, GREEN, RED, WHITE]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    ox, oy, sw, sh = (int(v) for v in sys.argv[2].split())

    def px(x, y):
        i = 3 * (y * width + x)
        return tuple(pixels[i:i + 3])

    def count(x0, y0, x1, y1, colour):
        n = 0
        for y in range(max(y0, 0), min(y1, height)):
            for x in range(max(x0, 0), min(x1, width)):
                if px(x, y) == colour:
                    n += 1
        return n

    failures = []
    hh = sh * 10 // 100
    a, b = sw // 4, (sh - hh) // 4
    # Header: yellow text, centred: some of it left and right of the middle.
    hx0, hy0 = ox, oy + hh * 20 // 100
    if count(hx0, hy0, ox + sw // 2, oy + hh, YELLOW) < 20 or count(ox + sw // 2, hy0, ox + sw, oy + hh, YELLOW) < 20:
        failures.append("header text not yellow and centred")
    for i in range(16):
        c, r = i % 4, i // 4
        left, top = ox + c * a, oy + hh + r * b
        right, bottom = left + a, top + b
        want = YELLOW if i == 5 else STATE_COLOUR[i % 5]
        cx, cy = (left + right) // 2, (top + bottom) // 2
        if cy + 30 >= height:
            continue  # below the screen's edge (the caption pushes the client area down)
        near = count(cx - 100, cy - 30, cx + 100, cy + 30, want)
        if near < 30:
            failures.append("cell %d: %d pixels of %s near the centre" % (i, near, want))
        text_top = top + b * 20 // 100
        for other in TEXT_COLOURS:
            if other != want and (want, other) != (WHITE, WHITE):
                n = count(left + 1, text_top, right - 1, bottom - 1, other)
                if n:
                    failures.append("cell %d: %d pixels of %s" % (i, n, other))
        # Frame edges that are on the screen (the window's frame pushes the
        # client area right and down by a few pixels).
        if px(cx, top) != (0, 64, 0) or px(left, cy) != (0, 64, 0):
            failures.append("cell %d: top/left frame %s %s" % (i, px(cx, top), px(left, cy)))
        if bottom - 1 < height and px(cx, bottom - 1) != (0, 128, 0):
            failures.append("cell %d: bottom frame %s" % (i, px(cx, bottom - 1)))
        if right - 1 < width and px(right - 1, cy) != (0, 128, 0):
            failures.append("cell %d: right frame %s" % (i, px(right - 1, cy)))
        if px(left + 4, top + 4) != (0, 0, 0):
            failures.append("cell %d: background %s" % (i, px(left + 4, top + 4)))
    if failures:
        print("\n".join(failures))
        return 1
    print("screenshot ok: %dx%d, client origin (%d, %d)" % (width, height, ox, oy))
    return 0


sys.exit(main())
