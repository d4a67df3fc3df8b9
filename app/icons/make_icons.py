#!/usr/bin/python3
"""Draws the Vorlane application icon: a framed picture with crop marks.

One list of shapes on a 48-unit grid gives both the scalable SVG and the
16, 32 and 48 pixel PNGs, so the sizes always show the same picture.
Run from anywhere: ./make_icons.py (needs python3-pil).
"""
from pathlib import Path

from PIL import Image, ImageDraw

GRID = 48
SIZES = (16, 32, 48)
SUPERSAMPLE = 16
HERE = Path(__file__).resolve().parent

MARK = "#37474f"
FRAME = "#8d5a2b"
SKY = "#81d4fa"
SUN = "#ffc107"
HILL = "#43a047"

# Crop marks: two short bars at each corner of the frame, in line with the
# frame's edges, leaving a gap to it. All edges sit on multiples of 3 so that
# they fall on whole pixels at 16 px.
CROP_MARKS = [
    (0, 9, 6, 12), (9, 0, 12, 6),      # top left
    (42, 9, 48, 12), (36, 0, 39, 6),   # top right
    (0, 36, 6, 39), (9, 42, 12, 48),   # bottom left
    (42, 36, 48, 39), (36, 42, 39, 48),  # bottom right
]

# Each shape: (kind, colour, geometry). Rectangles are (x0, y0, x1, y1),
# circles (cx, cy, r), polygons a list of points.
SHAPES = (
    [("rect", MARK, mark) for mark in CROP_MARKS]
    + [
        ("rect", FRAME, (9, 9, 39, 39)),
        ("rect", SKY, (12, 12, 36, 36)),
        ("circle", SUN, (28.5, 19.5, 3.5)),
        ("polygon", HILL, [(12, 36), (12, 29), (19, 22), (25, 28),
                           (29, 25), (36, 31), (36, 36)]),
    ]
)


def svg_text():
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{GRID}" height="{GRID}" '
        f'viewBox="0 0 {GRID} {GRID}">',
        "  <title>Vorlane</title>",
    ]
    for kind, colour, geometry in SHAPES:
        if kind == "rect":
            x0, y0, x1, y1 = geometry
            lines.append(f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" '
                         f'height="{y1 - y0}" fill="{colour}"/>')
        elif kind == "circle":
            cx, cy, r = geometry
            lines.append(f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{colour}"/>')
        else:
            points = " ".join(f"{x},{y}" for x, y in geometry)
            lines.append(f'  <polygon points="{points}" fill="{colour}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def png_image(size):
    """Draws the shapes large and scales down, for smooth edges."""
    big = size * SUPERSAMPLE
    scale = big / GRID
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for kind, colour, geometry in SHAPES:
        if kind == "rect":
            x0, y0, x1, y1 = (v * scale for v in geometry)
            draw.rectangle((x0, y0, x1 - 1, y1 - 1), fill=colour)
        elif kind == "circle":
            cx, cy, r = (v * scale for v in geometry)
            draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour)
        else:
            draw.polygon([(x * scale, y * scale) for x, y in geometry], fill=colour)
    return image.resize((size, size), Image.LANCZOS)


def main():
    (HERE / "vorlane.svg").write_text(svg_text(), encoding="utf-8")
    for size in SIZES:
        png_image(size).save(HERE / f"vorlane-{size}.png", optimize=True)


if __name__ == "__main__":
    main()
