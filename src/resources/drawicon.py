#!/usr/bin/env python3
"""Draws Kivotra's icon: a landscape picture with a clip frame over it, the
area outside the frame dimmed. Each size is drawn on its own pixel grid, so
the small ones stay sharp. Writes a Windows icon file: the sizes below 256
as 32-bit bitmaps, 256 as PNG.

    drawicon.py OUT.ico [OUT.png]    (the PNG: the 256 size, to look at)
"""
import math
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SAMPLES = 4  # per pixel and axis, for the curves' edges


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


SKY_TOP, SKY_LOW = hexrgb("3d8fe0"), hexrgb("bfe3ff")
SUN = hexrgb("ffc928")
HILL_BACK, HILL_FRONT = hexrgb("5fb85f"), hexrgb("2e8b3e")
CARD, OUTLINE = hexrgb("fafafa"), hexrgb("3a3f4a")
DARK, LIGHT = (0.0, 0.0, 0.0), (1.0, 1.0, 1.0)


class Layout:
    """The design in pixels for one size: edges on whole pixels."""

    def __init__(self, size):
        s = size
        px = lambda v: int(round(v * s))
        self.size = s
        self.line = max(1, int(round(s / 32)))
        self.card = (px(0.03), px(0.12), s - px(0.03), s - px(0.12))
        inset = self.line + max(1, int(round(s / 20)))
        x0, y0, x1, y1 = self.card
        self.photo = (x0 + inset, y0 + inset, x1 - inset, y1 - inset)
        px0, py0, px1, py1 = self.photo
        w, h = px1 - px0, py1 - py0
        self.clip = (px0 + int(round(w * 0.18)), py0 + int(round(h * 0.16)),
                     px0 + int(round(w * 0.70)), py0 + int(round(h * 0.86)))
        self.sun = (px0 + w * 0.76, py0 + h * 0.28, max(1.2, h * 0.15))
        self.dash = max(1, int(round(s / 16)))


def inside(rect, x, y):
    return rect[0] <= x < rect[2] and rect[1] <= y < rect[3]


def photo_colour(lay, x, y):
    """The landscape at a point inside the photo (sub-pixel coordinates)."""
    px0, py0, px1, py1 = lay.photo
    u, v = (x - px0) / (px1 - px0), (y - py0) / (py1 - py0)
    colour = mix(SKY_TOP, SKY_LOW, min(1.0, max(0.0, v)))
    sx, sy, sr = lay.sun
    if (x - sx) ** 2 + (y - sy) ** 2 <= sr * sr:
        colour = SUN
    if v > 0.58 + 0.10 * math.cos((u - 0.75) * math.pi * 1.6):
        colour = HILL_BACK
    if v > 0.74 + 0.08 * math.cos((u - 0.15) * math.pi * 1.3):
        colour = HILL_FRONT
    return colour


def pixel(lay, ix, iy):
    """Colour and alpha of one pixel, 0..1."""
    cx0, cy0, cx1, cy1 = lay.card
    if not inside(lay.card, ix, iy):
        return (0.0, 0.0, 0.0), 0.0
    l = lay.line
    if ix < cx0 + l or ix >= cx1 - l or iy < cy0 + l or iy >= cy1 - l:
        return OUTLINE, 1.0
    if not inside(lay.photo, ix, iy):
        return CARD, 1.0
    acc = [0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = photo_colour(lay, ix + (sx + 0.5) / SAMPLES, iy + (sy + 0.5) / SAMPLES)
            for k in range(3):
                acc[k] += c[k]
    colour = tuple(a / (SAMPLES * SAMPLES) for a in acc)
    # The clip frame: a dashed line of black and white on the frame's edge,
    # the picture outside it dimmed.
    qx0, qy0, qx1, qy1 = lay.clip
    on_frame = (inside((qx0, qy0, qx1, qy1), ix, iy) and
                not inside((qx0 + l, qy0 + l, qx1 - l, qy1 - l), ix, iy))
    if on_frame:
        along = (ix - qx0) + (iy - qy0)
        return (DARK if (along // lay.dash) % 2 == 0 else LIGHT), 1.0
    if not inside(lay.clip, ix, iy):
        colour = mix(colour, (0.10, 0.12, 0.18), 0.45)
    return colour, 1.0


def render(size):
    lay = Layout(size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            (r, g, b), a = pixel(lay, x, y)
            row.append(tuple(int(round(c * 255)) for c in (r, g, b, a)))
        rows.append(row)
    return rows


def bitmap_entry(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)  # alpha decides, the mask is clear


def png_entry(rows):
    size = len(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    images = {size: render(size) for size in SIZES}
    entries = [(size, png_entry(images[size]) if size >= 256 else bitmap_entry(images[size]))
               for size in SIZES]
    offset = 6 + 16 * len(entries)
    directory, data = b"", b""
    for size, blob in entries:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    with open(sys.argv[1], "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, len(entries)) + directory + data)
    if len(sys.argv) == 3:
        with open(sys.argv[2], "wb") as out:
            out.write(png_entry(images[256]))


if __name__ == "__main__":
    main()
