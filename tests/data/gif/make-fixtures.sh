#!/bin/sh
# Makes the animations of the animation tests (run it in this folder; the
# files are committed, so the tests need none of this to build their data).
# Needs imagemagick, gifsicle and python3-pil. Our own encoder makes none
# of these files.
#
#   full.gif           ImageMagick: four frames that each cover the screen,
#                      a global palette, delays of 0.1 to 0.4 s, looping for
#                      ever
#   optimised.gif      gifsicle -O2 of full.gif: after the first, each frame
#                      covers only what changes, at its offset, with
#                      transparency
#   disposal.gif       gifsicle: small frames at offsets with each disposal
#                      method (none, leave, background, previous) over a
#                      first frame that covers the screen; loop count 5
#   interlaced.gif     gifsicle: optimised.gif with every frame interlaced
#   inset.gif          gifsicle: two small frames, the first of them too
#                      inside the screen, which no frame covers whole
#   local-palettes.gif Pillow: every frame of its own colours, so the later
#                      ones carry colour tables of their own
#   transparent.gif    Pillow: shapes moving over a transparent screen,
#                      each frame cleared to the background afterwards;
#                      loop count 2
set -eu
CONVERT=${CONVERT:-/usr/bin/convert}
GIFSICLE=${GIFSICLE:-/usr/bin/gifsicle}
PYTHON=${PYTHON:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 48x32 scene of a few colours; each later frame changes one part of it:
# the top left, the bottom right corner, the middle.
"$CONVERT" -size 48x32 xc:'#f0f0e0' -fill '#3060a0' -draw 'rectangle 0,20 47,31' \
  \( -clone 0 \) \
  \( -clone 0 -fill '#c03020' -draw 'rectangle 2,2 11,9' \) \
  \( -clone 0 -fill '#c03020' -draw 'rectangle 2,2 11,9' -fill '#208040' -draw 'rectangle 38,24 45,30' \) \
  \( -clone 0 -fill '#c03020' -draw 'rectangle 2,2 11,9' -fill '#208040' -draw 'rectangle 38,24 45,30' \
     -fill '#e0c020' -draw 'circle 24,14 24,19' \) \
  -delete 0 -set delay '%[fx:10*(t+1)]' -loop 0 full.gif
"$GIFSICLE" -O2 full.gif -o optimised.gif
"$GIFSICLE" --interlace optimised.gif -o interlaced.gif

# disposal.gif: a ground, then three small frames, one a disposal method.
"$CONVERT" -size 48x32 xc:'#f0f0e0' -fill '#3060a0' -draw 'rectangle 0,16 47,31' "$work/ground.gif"
"$CONVERT" -size 10x8 xc:'#c03020' "$work/red.gif"
"$CONVERT" -size 8x8 xc:'#208040' "$work/green.gif"
"$CONVERT" -size 12x6 xc:'#e0c020' "$work/yellow.gif"
"$CONVERT" -size 6x10 xc:'#602080' "$work/purple.gif"
"$GIFSICLE" --loopcount=5 --logical-screen 48x32 \
  --disposal asis --delay 20 "$work/ground.gif" \
  --disposal none --delay 15 --position 3,3 "$work/red.gif" \
  --disposal background --delay 25 --position 18,6 "$work/green.gif" \
  --disposal previous --delay 30 --position 30,20 "$work/yellow.gif" \
  --disposal asis --delay 35 --position 20,18 "$work/purple.gif" \
  -o disposal.gif

"$GIFSICLE" --logical-screen 40x30 --delay 40 --position 6,5 "$work/red.gif" \
  --position 20,12 "$work/purple.gif" -o inset.gif

PYTHON_CODE='
from PIL import Image, ImageDraw

# local-palettes.gif: three frames, each its own four colours.
frames = []
for shade, ink in ((0x204080, 0xe0e0e0), (0x802020, 0x20e020), (0x208020, 0xe0e020)):
    frame = Image.new("RGB", (40, 24), tuple(shade.to_bytes(3, "big")))
    draw = ImageDraw.Draw(frame)
    draw.rectangle((4, 4, 20, 14), fill=tuple(ink.to_bytes(3, "big")))
    draw.line((0, 23, 39, 0), fill=(0, 0, 0))
    frames.append(frame.quantize(4))
frames[0].save("local-palettes.gif", save_all=True, append_images=frames[1:], duration=[70, 80, 90],
               loop=0, optimize=False, disposal=1)

# transparent.gif: a square and a bar moving over nothing.
frames = []
for step in range(4):
    frame = Image.new("RGBA", (40, 28), (0, 0, 0, 0))
    draw = ImageDraw.Draw(frame)
    draw.rectangle((2 + 8 * step, 4, 11 + 8 * step, 13), fill=(200, 40, 30, 255))
    draw.rectangle((4, 18 + step, 35, 20 + step), fill=(30, 90, 200, 255))
    frames.append(frame)
frames[0].save("transparent.gif", save_all=True, append_images=frames[1:], duration=[50, 60, 70, 80],
               loop=2, disposal=2)
'
"$PYTHON" -c "$PYTHON_CODE"
"$GIFSICLE" --info full.gif optimised.gif disposal.gif interlaced.gif inset.gif local-palettes.gif transparent.gif
