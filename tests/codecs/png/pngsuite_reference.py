#!/usr/bin/python3
"""Reference pixels for the PNG codec tests, decoded by Pillow.

usage: pngsuite_reference.py SUITE_FOLDER > pngsuite-reference.txt

Run by hand when the suite changes; the tests read the committed output, so
a new Pillow cannot change what they expect. For every PNG of the suite that
is not a deliberately broken one (x*.png) it prints the line
"NAME WIDTH HEIGHT BITS SHA256", the digest taken over the pixels row by row
as red, green, blue, alpha: one byte a sample for BITS 8, little-endian
16-bit samples for BITS 16. Pillow keeps 16 bits only for 16-bit gray; other
16-bit files come as their high bytes (BITS 8).
"""
import hashlib
import os
import struct
import sys

import PIL

from PIL import Image


def ihdr(path):
    with open(path, "rb") as f:
        head = f.read(33)
    return head[24]


def rgba8(im, depth):
    transparency = im.info.get("transparency")
    if im.mode in ("1", "L") and transparency is not None and depth < 8:
        # Pillow scales the samples to 8 bits but not the tRNS value.
        transparency = transparency * 255 // ((1 << depth) - 1)
        im = im.convert("L")
        pixels = []
        for value in im.getdata():
            pixels += [value, value, value, 0 if value == transparency else 255]
        return bytes(pixels)
    if im.mode == "RGB" and depth == 16 and transparency is not None:
        # 16-bit colour comes as high bytes; compare tRNS the same way.
        key = tuple(v >> 8 for v in transparency)
        pixels = []
        for rgb in im.getdata():
            pixels += list(rgb) + [0 if rgb == key else 255]
        return bytes(pixels)
    return im.convert("RGBA").tobytes()


def gray16(im):
    transparency = im.info.get("transparency")
    out = bytearray()
    for value in im.getdata():
        alpha = 0 if transparency is not None and value == transparency else 65535
        out += struct.pack("<HHHH", value, value, value, alpha)
    return bytes(out)


def main():
    suite = sys.argv[1]
    print(f"# PngSuite reference pixels, written by pngsuite_reference.py with Pillow {PIL.__version__}")
    print("# name width height bits sha256-of-rgba-samples")
    for name in sorted(os.listdir(suite)):
        if not name.endswith(".png") or name.startswith("x"):
            continue
        path = os.path.join(suite, name)
        depth = ihdr(path)
        with Image.open(path) as im:
            im.load()
            if im.mode in ("I", "I;16"):
                bits, data = 16, gray16(im)
            else:
                bits, data = 8, rgba8(im, depth)
            digest = hashlib.sha256(data).hexdigest()
            print(f"{name} {im.width} {im.height} {bits} {digest}")


if __name__ == "__main__":
    main()
