#!/usr/bin/env python3
"""Draws the window's artwork: bitmaps 131-139 (24-bit BMP) and icon 128.

Usage: draw_artwork.py OUTPUT_DIR

The layout code relies on the regions drawn here (panel edges, the dark
message panel, the white inner frame); the rest is free.
"""
import os
import struct
import sys

# A 5 x 7 pixel font for the few captions the artwork carries.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    " ": ["00000"] * 7,
}


class Image:
    def __init__(self, width, height, fill=(255, 255, 255)):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    def put(self, x, y, rgb):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = rgb

    def rect(self, left, top, right, bottom, rgb):
        """Fills columns left..right-1 of rows top..bottom-1."""
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.rows[y]
            for x in range(max(left, 0), min(right, self.width)):
                row[x] = rgb

    def text(self, x, y, caption, rgb, scale=1):
        for ch in caption.upper():
            glyph = GLYPHS.get(ch, GLYPHS[" "])
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit == "1":
                        self.rect(x + gx * scale, y + gy * scale,
                                  x + (gx + 1) * scale, y + (gy + 1) * scale, rgb)
            x += 6 * scale
        return x

    def bmp(self):
        """A bottom-up 24-bit BMP with rows padded to four bytes."""
        stride = (self.width * 3 + 3) & ~3
        pixels = bytearray()
        for row in reversed(self.rows):
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            line += b"\0" * (stride - len(line))
            pixels += line
        header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0,
                             len(pixels), 2835, 2835, 0, 0)
        offset = 14 + len(header)
        return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels


def grey(v):
    return (v, v, v)


WHITE = grey(255)
FRAME = (193, 191, 192)
OUTER = (72, 70, 71)


def body_row(img, y):
    """The frame of one body row: outer edge, shading, inner frame line, white."""
    img.put(0, y, (71, 71, 71))
    img.put(1, y, WHITE)
    for x in range(2, 9):
        img.put(x, y, grey(248 - (x - 2) * 4 // 6))
    img.put(9, y, grey(192))
    img.rect(10, y, 420, y + 1, WHITE)
    img.put(420, y, FRAME)
    for x in range(421, 428):
        img.put(x, y, grey(247 + (x - 421) % 2))
    img.put(428, y, WHITE)
    img.put(429, y, OUTER)


def draw_icon_face(img, ox, oy, size):
    """A dark disc-like square with a white up arrow: 'an update'."""
    s = size
    img.rect(ox, oy, ox + s, oy + s, (30, 90, 170))
    img.rect(ox + 1, oy + 1, ox + s - 1, oy + s - 1, (50, 120, 210))
    mid = ox + s // 2
    for i in range(s // 3):
        img.rect(mid - i, oy + 2 + i, mid + i + 1, oy + 3 + i, WHITE)
    img.rect(mid - s // 8, oy + 2 + s // 3, mid + s // 8 + 1, oy + s - 3, WHITE)


def top_panel():
    img = Image(430, 138)
    img.rect(0, 0, 430, 138, WHITE)
    # Near-white title band with the icon and the title.
    img.rect(1, 1, 429, 29, grey(250))
    draw_icon_face(img, 11, 5, 17)
    img.text(33, 12, "ZelmoRezuvIrad Update", grey(40))
    # Outer edge: row 0, columns 0 and 429.
    img.rect(0, 0, 430, 1, grey(63))
    img.rect(0, 0, 1, 138, grey(72))
    img.rect(429, 0, 430, 138, grey(72))
    # Inner frame from row 29.
    img.rect(1, 29, 429, 30, FRAME)
    for y in range(30, 138):
        body_row(img, y)
    img.rect(9, 29, 421, 30, FRAME)
    # Dark message panel: black edge, a (48, 48, 48) upper band, a black lower band.
    img.rect(29, 49, 401, 116, grey(0))
    img.rect(30, 51, 400, 82, grey(48))
    img.rect(30, 82, 400, 115, grey(0))
    return img


def bottom_panel():
    img = Image(430, 76)
    for y in range(0, 65):
        body_row(img, y)
    for x in range(26, 406):
        img.put(x, 8, grey(195) if (x - 26) % 3 < 2 else grey(250))
    # Close the inner frame with rounded corners.
    img.rect(10, 65, 420, 66, FRAME)
    img.rect(9, 64, 10, 65, WHITE)
    img.rect(420, 64, 421, 65, WHITE)
    img.rect(1, 65, 429, 67, FRAME)
    for i, y in enumerate(range(67, 74)):
        img.rect(1, y, 429, y + 1, grey(248 - i * 2))
    img.rect(1, 74, 429, 75, WHITE)
    img.rect(0, 75, 430, 76, (71, 71, 71))
    img.rect(0, 0, 1, 76, (71, 71, 71))
    img.rect(429, 0, 430, 76, OUTER)
    return img


def body():
    img = Image(430, 1)
    body_row(img, 0)
    return img


def button(caption, base, state):
    """84 x 25 face: normal, pressed (darker, text shifted) or hover (lighter)."""
    shade = {"normal": 0, "pressed": -40, "hover": 30}[state]
    fill = tuple(max(0, min(255, c + shade)) for c in base)
    img = Image(84, 25, fill)
    edge = grey(60) if state != "pressed" else grey(20)
    img.rect(0, 0, 84, 1, edge)
    img.rect(0, 24, 84, 25, edge)
    img.rect(0, 0, 1, 25, edge)
    img.rect(83, 0, 84, 25, edge)
    width = len(caption) * 6 - 1
    shift = 1 if state == "pressed" else 0
    img.text((84 - width) // 2 + shift, 9 + shift, caption, WHITE)
    return img


def icon(path):
    """An ICO with 32 x 32 and 16 x 16 images (24-bit with an AND mask)."""
    images = []
    for size in (32, 16):
        img = Image(size, size)
        draw_icon_face(img, 0, 0, size)
        stride = (size * 3 + 3) & ~3
        xor = bytearray()
        for row in reversed(img.rows):
            line = bytearray()
            for r, g, b in row:
                line += bytes((b, g, r))
            xor += line + b"\0" * (stride - len(line))
        mask_stride = ((size + 31) // 32) * 4
        mask = b"\0" * (mask_stride * size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, header + xor + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    no_base, yes_base = (150, 60, 50), (40, 120, 60)
    bitmaps = {
        131: button("NO", no_base, "normal"),
        132: button("NO", no_base, "pressed"),
        133: button("NO", no_base, "hover"),
        134: button("YES", yes_base, "normal"),
        135: button("YES", yes_base, "pressed"),
        136: button("YES", yes_base, "hover"),
        137: body(),
        138: top_panel(),
        139: bottom_panel(),
    }
    for number, img in bitmaps.items():
        with open(os.path.join(out, "bitmap%d.bmp" % number), "wb") as f:
            f.write(img.bmp())
    icon(os.path.join(out, "icon128.ico"))


if __name__ == "__main__":
    main()
