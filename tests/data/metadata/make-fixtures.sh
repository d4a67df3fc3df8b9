#!/bin/sh
# Makes the files of the metadata tests (run it in this folder; the files
# are committed, so the tests need none of this to build their data).
# Needs python3-pil, imagemagick and libimage-exiftool-perl. Our own
# encoders make none of these files.
#
#   phone.jpg        a phone photo: EXIF orientation 6 (shown turned right),
#                    camera, date, GPS, copyright, maker notes, a thumbnail,
#                    XMP, IPTC, a comment, a wide-gamut (Adobe RGB
#                    primaries) profile, multi-picture data with a second
#                    image; no JFIF header
#   progressive.jpg  progressive, quality 85, 4:2:0, with a profile
#   q98-444.jpg      quality 98, full-resolution chroma
#   cmyk.jpg         CMYK with a CMYK profile
#   scan.png         a 300 dpi scan: iCCP, sBIT, pHYs, bKGD, tEXt, zTXt,
#                    iTXt (XMP and a UTF-8 description), tIME, a private
#                    chunk that is safe to copy and one that is not
#   comment.gif      a GIF with a comment and XMP
#   profile-v5.bmp   a 300 dpi BMP whose V5 header embeds a profile
#   still.gif        a still GIF with background index 5 and a 0.25 s delay
#   v4-calibrated.bmp  a V4 BMP with calibrated RGB end points and gamma,
#                    density 0
#   v5-linked.bmp    a V5 BMP that links to a profile by name, absolute
#                    colorimetric intent
#   oriented-N.jpg, oriented-N.png (N = 1 to 8)
#                    one stored picture under each EXIF orientation
set -eu
PYTHON=${PYTHON:-/usr/bin/python3}
CONVERT=${CONVERT:-/usr/bin/convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Photograph-like content: seeded fractal noise, slightly blurred.
"$CONVERT" -size 160x120 -seed 12 plasma:fractal -blur 0x0.8 "$work/photo.ppm"
"$CONVERT" -size 192x144 -seed 34 plasma:fractal -blur 0x0.6 "$work/fine.ppm"
"$CONVERT" -size 96x64 -seed 56 plasma:fractal -blur 0x1 "$work/scan.ppm"

WORK=$work "$PYTHON" - <<'PY'
import os
import struct
import zlib
from PIL import Image, PngImagePlugin

work = os.environ["WORK"]


def s15(value):
    return struct.pack(">i", round(value * 65536))


def profile(space, cls, description, tags=()):
    """A small ICC v2 profile: header, description, copyright, more tags."""
    def desc(text):
        t = text.encode() + b"\0"
        return b"desc" + b"\0" * 4 + struct.pack(">I", len(t)) + t + b"\0" * 8 + b"\0" * 3 + b"\0" * 67

    entries = [(b"desc", desc(description)), (b"cprt", b"text" + b"\0" * 4 + b"Test data, no rights\0")] + list(tags)
    offset = 128 + 4 + 12 * len(entries)
    table, data = b"", b""
    for signature, body in entries:
        body += b"\0" * (-len(body) % 4)
        table += signature + struct.pack(">II", offset + len(data), len(body))
        data += body
    header = struct.pack(">I", offset + len(data)) + b"none" + bytes([2, 0x10, 0, 0]) + cls + space + b"XYZ "
    header += struct.pack(">6H", 2024, 1, 1, 0, 0, 0) + b"acsp" + b"APPL" + b"\0" * 12 + b"\0" * 12
    header += s15(0.9642) + s15(1.0) + s15(0.8249) + b"none" + b"\0" * 44
    return header + struct.pack(">I", len(entries)) + table + data


def xyz(x, y, z):
    return b"XYZ " + b"\0" * 4 + s15(x) + s15(y) + s15(z)


def curve(gamma):
    return b"curv" + b"\0" * 4 + struct.pack(">IH", 1, round(gamma * 256)) + b"\0\0"


# Adobe RGB (1998) primaries adapted to D50, gamma 2.2.
wide = profile(b"RGB ", b"mntr", "Wide RGB (Adobe RGB 1998 primaries)", [
    (b"wtpt", xyz(0.9642, 1.0, 0.8249)), (b"rXYZ", xyz(0.6097, 0.3111, 0.0195)),
    (b"gXYZ", xyz(0.2053, 0.6257, 0.0609)), (b"bXYZ", xyz(0.1492, 0.0632, 0.7446)),
    (b"rTRC", curve(2.2)), (b"gTRC", curve(2.2)), (b"bTRC", curve(2.2))])
cmyk = profile(b"CMYK", b"prtr", "Press CMYK", [(b"wtpt", xyz(0.9642, 1.0, 0.8249))])
open(f"{work}/wide.icc", "wb").write(wide)

photo = Image.open(f"{work}/photo.ppm")

# The phone photo; exiftool adds the rest below.
exif = Image.Exif()
exif[0x010F] = "Vorlane Phones"
exif[0x0110] = "Pocket 7"
exif[0x0112] = 6
exif[0x8769] = {
    0x9003: "2024:05:06 07:08:09",
    0xA002: photo.width,
    0xA003: photo.height,
    0x927C: b"VPHONE\0\x01" + bytes(range(64)),  # maker notes: private bytes of the camera's maker
}
photo.save("phone.jpg", quality=92, subsampling=2, exif=exif.tobytes(), icc_profile=wide)
photo.resize((40, 30)).save(f"{work}/thumb.jpg", quality=80)
photo.resize((80, 60)).save(f"{work}/second.jpg", quality=80)

photo.save("progressive.jpg", quality=85, subsampling=2, progressive=True, icc_profile=wide)
Image.open(f"{work}/fine.ppm").save("q98-444.jpg", quality=98, subsampling=0)
photo.convert("CMYK").save("cmyk.jpg", quality=90, icc_profile=cmyk)

# The scan.
scan = Image.open(f"{work}/scan.ppm")
info = PngImagePlugin.PngInfo()
info.add(b"sBIT", b"\x08\x08\x08")
info.add(b"bKGD", b"\x00\xff\x00\xff\x00\xff")
info.add_text("Title", "Invoice 2024-117")
info.add_text("Software", "a flatbed scanner", zip=True)
info.add_itxt("Description", "扫描件，第一页", lang="zh", tkey="说明")
info.add_itxt("XML:com.adobe.xmp",
              '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
              '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">'
              '<dc:creator><rdf:Seq><rdf:li>Archive Office</rdf:li></rdf:Seq></dc:creator>'
              '</rdf:Description></rdf:RDF></x:xmpmeta>')
info.add(b"tIME", struct.pack(">HBBBBB", 2024, 2, 29, 12, 30, 0))
info.add(b"prVt", b"kept: safe to copy")
info.add(b"prVT", b"dropped: not safe to copy")
info.add(b"prVa", b"kept after the image data", after_idat=True)
scan.save("scan.png", pnginfo=info, dpi=(300, 300), icc_profile=wide)

# A palette GIF; exiftool adds the comment and XMP.
photo.resize((40, 30)).quantize(16).save("comment.gif")

# A 300 dpi V5 BMP with the profile after the pixels, written by hand.
small = photo.resize((32, 24))
rows = b""
for y in range(small.height):
    row = b"".join(bytes(small.getpixel((x, y))[::-1]) for x in range(small.width))
    rows = row + b"\0" * (-len(row) % 4) + rows  # bottom up
header = struct.pack("<IiiHHIIiiII", 124, small.width, small.height, 1, 24, 0, len(rows), 11811, 11811, 0, 0)
header += b"\0" * 16 + struct.pack("<I", 0x4D424544) + b"\0" * 48  # no masks, embedded profile, no end points
header += struct.pack("<IIII", 4, 124 + len(rows), len(wide), 0)
bmp = header + rows + wide
open("profile-v5.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(bmp), 0, 0, 14 + 124) + bmp)

# A still GIF: its background index and delay.
still = Image.new("P", (40, 30))
still.putpalette(sum(([i * 16, 255 - i * 16, (i * 40) % 256] for i in range(16)), []))
for y in range(30):
    for x in range(40):
        still.putpixel((x, y), (x // 5 + y // 10) % 8)
still.save("still.gif", background=5, duration=250)


# BMPs whose headers carry colour-space fields, written by hand.
def colour_bmp(size, cs_type, density, end_points_gamma, v5_tail=b"", after=b""):
    rows = b""
    for y in range(small.height):
        row = b"".join(bytes(small.getpixel((x, y))[::-1]) for x in range(small.width))
        rows = row + b"\0" * (-len(row) % 4) + rows
    header = struct.pack("<IiiHHIIiiII", size, small.width, small.height, 1, 24, 0, len(rows), density, density, 0, 0)
    header += b"\0" * 16 + struct.pack("<I", cs_type) + end_points_gamma + v5_tail
    body = header + rows + after
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + size) + body


end_points_gamma = struct.pack("<9i", *range(1000, 1009)) + struct.pack("<3I", 0x23000, 0x24000, 0x25000)
open("v4-calibrated.bmp", "wb").write(colour_bmp(108, 0, 0, end_points_gamma))
linked = b"C:\\profiles\\press.icc\0"
rows_bytes = ((small.width * 3 + 3) // 4 * 4) * small.height
open("v5-linked.bmp", "wb").write(colour_bmp(124, 0x4C494E4B, 2835, end_points_gamma,
                                             struct.pack("<IIII", 8, 124 + rows_bytes, len(linked), 0), linked))

# One stored picture, 48 x 32 with four different corners, under each orientation.
oriented = Image.new("RGB", (48, 32))
for y in range(32):
    for x in range(48):
        oriented.putpixel((x, y), (x * 5, y * 7, 255 - x * 2 - y * 3))
for corner, colour in [((0, 0), (255, 0, 0)), ((40, 0), (0, 255, 0)), ((0, 24), (0, 0, 255)), ((40, 24), (255, 255, 0))]:
    oriented.paste(colour, corner + (corner[0] + 8, corner[1] + 8))
for n in range(1, 9):
    tags = Image.Exif()
    tags[0x0112] = n
    oriented.save(f"oriented-{n}.jpg", quality=95, subsampling=0, exif=tags.tobytes())
    oriented.save(f"oriented-{n}.png", exif=tags.tobytes())
PY

# The rest of the phone photo: what exiftool writes of a phone's metadata.
exiftool -q -overwrite_original -JFIF:all= \
  -GPSLatitude=48.8584 -GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=E -GPSAltitude=35 \
  -Copyright="(c) 2024 Test Person" -Artist="Test Person" -Software="Pocket 7 camera" \
  -XMP-dc:Title="Tower at noon" -XMP-dc:Creator="Test Person" \
  -IPTC:By-line="Test Person" -IPTC:Caption-Abstract="A tower" -IPTC:Keywords=travel \
  -Comment="Shot on a Pocket 7" "-ThumbnailImage<=$work/thumb.jpg" phone.jpg

# Multi-picture data, as phones write it: an APP2 "MPF" index after the
# EXIF segment, and a second picture after the first one's end.
WORK=$work "$PYTHON" - <<'PY'
import os
import struct

work = os.environ["WORK"]
first = open("phone.jpg", "rb").read()
second = open(f"{work}/second.jpg", "rb").read()
# The index: version, image count, two entries; offsets count from the MP header.
entries_at = 8 + 2 + 3 * 12 + 4
index = struct.pack(">2sHI", b"MM", 42, 8) + struct.pack(">H", 3)
index += struct.pack(">HHI4s", 0xB000, 7, 4, b"0100") + struct.pack(">HHII", 0xB001, 4, 1, 2)
index += struct.pack(">HHII", 0xB002, 7, 32, entries_at) + struct.pack(">I", 0)
segment_length = 2 + 4 + len(index) + 32
# Inserted after the APP segments exiftool wrote, before the first DQT.
at = 2
while first[at + 1] != 0xDB:
    at += 2 + struct.unpack(">H", first[at + 2:at + 4])[0]
header_at = at + 8  # after the marker, its length and "MPF\0"
first_size = len(first) + 2 + segment_length
entries = struct.pack(">IIIHH", 0x20030000, first_size, 0, 0, 0)
entries += struct.pack(">IIIHH", 0x00010002, len(second), first_size - header_at, 0, 0)
segment = b"\xff\xe2" + struct.pack(">H", segment_length) + b"MPF\0" + index + entries
open("phone.jpg", "wb").write(first[:at] + segment + first[at:] + second)
PY

exiftool -q -overwrite_original -Comment="Scanned at 300 dpi" -XMP-dc:Title="A map" comment.gif
