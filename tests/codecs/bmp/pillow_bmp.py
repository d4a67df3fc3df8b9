#!/usr/bin/python3
"""Pillow as an independent BMP reader and writer for the codec tests.

  pillow_bmp.py write FOLDER   writes BMP files of every kind Pillow writes
  pillow_bmp.py read FILE...   prints, for each file, a line "width height"
                               and a line of its pixels as AARRGGBB words
"""
import random
import sys

from PIL import Image

WIDTH, HEIGHT = 13, 7


def dump(path):
    image = Image.open(path)
    image.load()
    print(image.size[0], image.size[1])
    print(" ".join("%02x%02x%02x%02x" % (a, r, g, b) for r, g, b, a in image.convert("RGBA").getdata()))


def write(folder):
    rng = random.Random(7)

    def noise(channels):
        return bytes(rng.randrange(256) for _ in range(WIDTH * HEIGHT * channels))

    rgb = Image.frombytes("RGB", (WIDTH, HEIGHT), noise(3))
    rgb.save(f"{folder}/rgb24.bmp")
    Image.frombytes("RGBA", (WIDTH, HEIGHT), noise(4)).save(f"{folder}/rgbx32.bmp")
    Image.frombytes("L", (WIDTH, HEIGHT), noise(1)).save(f"{folder}/gray8.bmp")
    rgb.convert("1").save(f"{folder}/mono1.bmp")
    palette = Image.frombytes("P", (WIDTH, HEIGHT), bytes(b % 40 for b in noise(1)))
    palette.putpalette([rng.randrange(256) for _ in range(40 * 3)])
    palette.save(f"{folder}/palette8.bmp")


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        for name in sys.argv[2:]:
            dump(name)
