#!/usr/bin/env python3
"""Bitmaps of known colours for the skinned button tests.

Usage: make_skin_bitmaps.py OUTPUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res"))
from draw_artwork import Image  # noqa: E402

NORMAL = (200, 0, 0)
PRESSED = (0, 160, 0)
HOVER = (0, 0, 200)
FOCUS = (0, 200, 200)
QUADRANTS = ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 0, 255))
TILE_INSIDE = (100, 100, 100)
TILE_EDGE = (0, 0, 0)


def solid(width, height, rgb):
    return Image(width, height, rgb)


def quadrants():
    img = Image(80, 40)
    img.rect(0, 0, 40, 20, QUADRANTS[0])
    img.rect(40, 0, 80, 20, QUADRANTS[1])
    img.rect(0, 20, 40, 40, QUADRANTS[2])
    img.rect(40, 20, 80, 40, QUADRANTS[3])
    return img


def tile():
    """30 x 20, its last column and last row marked, so a cut tile shows."""
    img = Image(30, 20, TILE_INSIDE)
    img.rect(29, 0, 30, 20, TILE_EDGE)
    img.rect(0, 19, 30, 20, TILE_EDGE)
    return img


def mask():
    """Black (face) on the left half, white (see-through) on the right."""
    img = Image(60, 30, (255, 255, 255))
    img.rect(0, 0, 30, 30, (0, 0, 0))
    return img


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = {
        201: solid(60, 30, NORMAL),
        202: solid(60, 30, PRESSED),
        203: solid(60, 30, HOVER),
        204: quadrants(),
        205: tile(),
        206: mask(),
        207: solid(60, 30, FOCUS),
    }
    for number, img in images.items():
        with open(os.path.join(out, "skin%d.bmp" % number), "wb") as f:
            f.write(img.bmp())


if __name__ == "__main__":
    main()
