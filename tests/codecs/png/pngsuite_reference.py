#!/usr/bin/python3
"""Reference pixels for the PNG codec tests, decoded by Pillow and ImageMagick.

usage: pngsuite_reference.py SUITE_FOLDER > pngsuite-reference.txt

Run by hand when the suite changes; the tests read the committed output, so
a new Pillow cannot change what they expect. For every PNG of the suite that
is not a deliberately broken one (x*.png) it prints the line
"NAME WIDTH HEIGHT BITS SHA256", the digest taken over the pixels row by row
as red, green, blue, alpha: one byte a sample for BITS 8, little-endian
16-bit samples for BITS 16. Files of 8 bits a sample or fewer are decoded
by Pillow. Files of 16 bits a sample are decoded by ImageMagick (Q16) at 16
bits, since Pillow keeps 16 bits only for gray; each is checked against
Pillow's own decode (every sample for gray, the high bytes for colour), so
the two readers vouch for each other.
"""
import hashlib
import os
import struct
import subprocess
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


def magick16(path):
    # The colour space is set, not converted: a file whose gAMA says linear
    # would otherwise have its samples turned to sRGB on the way out.
    raw = subprocess.run(
        ["convert", path, "-set", "colorspace", "sRGB", "-depth", "16", "-endian", "LSB", "RGBA:-"],
        check=True, capture_output=True).stdout
    return raw


def check16(name, im, depth, samples16):
    values = struct.unpack(f"<{len(samples16) // 2}H", samples16)
    if im.mode in ("I", "I;16"):
        expected = struct.unpack(f"<{len(values)}H", gray16(im))
        agree = values == expected
    else:
        agree = bytes(v >> 8 for v in values) == rgba8(im, depth)
    if not agree:
        sys.exit(f"{name}: ImageMagick and Pillow disagree")


def main():
    suite = sys.argv[1]
    magick = subprocess.run(["convert", "-version"], check=True, capture_output=True, text=True).stdout.split()[2]
    print(f"# PngSuite reference pixels, written by pngsuite_reference.py with Pillow {PIL.__version__}"
          f" and ImageMagick {magick}")
    print("# name width height bits sha256-of-rgba-samples")
    for name in sorted(os.listdir(suite)):
        if not name.endswith(".png") or name.startswith("x"):
            continue
        path = os.path.join(suite, name)
        depth = ihdr(path)
        with Image.open(path) as im:
            im.load()
            if depth == 16:
                data = magick16(path)
                check16(name, im, depth, data)
                bits = 16
            else:
                bits, data = 8, rgba8(im, depth)
            digest = hashlib.sha256(data).hexdigest()
            print(f"{name} {im.width} {im.height} {bits} {digest}")


if __name__ == "__main__":
    main()
