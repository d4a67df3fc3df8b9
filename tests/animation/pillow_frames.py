"""Compares two GIF animations as Pillow composes them.

    pillow_frames.py ORIGINAL RESULT LEFT TOP RIGHT BOTTOM

Prints one line: the number of frames of each file, then for each frame
how many pixels of the result differ from the same frame of the original
cut to the box (left, top inclusive, right, bottom exclusive; outside the
original the box is transparent). Fully transparent pixels are equal
whatever their colour.
"""
import sys

from PIL import Image, ImageSequence


def frames(path):
    with Image.open(path) as image:
        return [frame.convert("RGBA") for frame in ImageSequence.Iterator(image)]


def pixels(image):
    return [(0, 0, 0, 0) if pixel[3] == 0 else pixel for pixel in image.getdata()]


original_path, result_path = sys.argv[1:3]
box = tuple(int(value) for value in sys.argv[3:7])
original = frames(original_path)
result = frames(result_path)
differences = []
for before, after in zip(original, result):
    expected = pixels(before.crop(box))
    got = pixels(after) if after.size == (box[2] - box[0], box[3] - box[1]) else []
    differences.append(sum(a != b for a, b in zip(expected, got)) if got else len(expected))
print(len(original), len(result), *differences)
