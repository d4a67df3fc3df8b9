#!/usr/bin/python3
"""Pillow as an independent GIF reader and writer for the codec tests.

  pillow_gif.py write FOLDER   writes still GIF files of the kinds Pillow writes
  pillow_gif.py read FILE...   prints, for each file, a line "width height"
                               and a line of its pixels as AARRGGBB words
"""
import random
import sys

from PIL import Image


def dump(path):
    image = Image.open(path)
    image.load()
    print(image.size[0], image.size[1])
    print(" ".join("%02x%02x%02x%02x" % (a, r, g, b) for r, g, b, a in image.convert("RGBA").getdata()))


def write(folder):
    rng = random.Random(11)
    width, height = 23, 19
    indices = bytes(rng.randrange(24) for _ in range(width * height))
    colours = [rng.randrange(256) for _ in range(24 * 3)]
    image = Image.frombytes("P", (width, height), indices)
    image.putpalette(colours)
    image.save(f"{folder}/interlaced.gif", interlace=True, optimize=False)
    image.save(f"{folder}/transparent.gif", interlace=False, transparency=5, optimize=False)
    Image.frombytes("L", (9, 4), bytes(rng.randrange(256) for _ in range(36))).save(f"{folder}/gray.gif")


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        for name in sys.argv[2:]:
            dump(name)
