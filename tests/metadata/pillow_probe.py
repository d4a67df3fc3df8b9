#!/usr/bin/python3
"""Pillow as an independent reader of what a trim must keep.

  pillow_probe.py FILE   prints "key value" lines: size, mode, dpi (rounded),
                         the sha256 of the ICC profile ("none" without one),
                         and for JPEG files whether they are progressive,
                         their chroma sampling and their quantisation tables
  pillow_probe.py --quality-90 FROM TO
                         writes FROM as a JPEG file at quality 90, 4:2:0
"""
import hashlib
import sys

from PIL import Image, JpegImagePlugin

if sys.argv[1] == "--quality-90":
    Image.open(sys.argv[2]).convert("RGB").save(sys.argv[3], "JPEG", quality=90, subsampling=2)
    sys.exit(0)

image = Image.open(sys.argv[1])
print("size", "%dx%d" % image.size)
print("mode", image.mode)
dpi = image.info.get("dpi")
print("dpi", "none" if dpi is None else "%dx%d" % (round(dpi[0]), round(dpi[1])))
profile = image.info.get("icc_profile")
print("icc", hashlib.sha256(profile).hexdigest() if profile else "none")
if image.format == "JPEG":
    print("progressive", 1 if image.info.get("progressive") else 0)
    print("sampling", JpegImagePlugin.get_sampling(image))
    for number, table in sorted(image.quantization.items()):
        print("table%d" % number, " ".join(str(step) for step in table))
