#!/usr/bin/env bash
# Makes the crafted files that aim at the tool's memory and measures a trim
# of each: its time and its peak memory (the largest resident size of
# /usr/bin/time -v). The files go to a temporary folder (about 4 GiB of
# disk), which is removed at the end; nothing is committed.
#
#   bench/crafted-files.sh [--vorlane PATH] [--only NAME]
#
# --vorlane PATH  the vorlane-trim to use (default build/cli/vorlane-trim)
# --only NAME     measure one file (text-1gib, image-and-text, gif-comment,
#                 jpeg-comments, empty-idat, six-large, many-large)
#
# The files:
#   text-1gib        a 1 GiB PNG of one pixel and one tEXt chunk
#   image-and-text   a 16384 x 16384 RGBA PNG (2^28 pixels) whose tEXt chunk
#                    fills the file to 1 GiB
#   gif-comment      a 1 GiB GIF of one pixel and one comment
#   jpeg-comments    a 1 GiB JPEG of one pixel after 16,000 comment segments
#                    (the pixel is made by Pillow)
#   empty-idat       a 1 GiB PNG of one pixel whose image data is followed
#                    by 89.5 million empty IDAT chunks
#   six-large        six copies of a 1 MB 16384 x 16384 RGBA PNG under -j 6
#                    (the peak is the sum over the processes, sampled)
#   many-large       one copy a core of the same file under -j 0 (at least
#                    15); without the memory plan this needs about 2 GiB a
#                    core, more than most machines have
# Each trim writes a copy into another folder (-o), with margins of 0.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
vorlane="$root/build/cli/vorlane-trim"
only=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --vorlane) vorlane=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "crafted-files.sh: unknown argument '$1' (try --help)" >&2; exit 64 ;;
  esac
done
[[ -x "$vorlane" ]] || { echo "crafted-files.sh: no $vorlane (make build)" >&2; exit 64; }
# Debian packages: time, python3-pil (the JPEG's pixel), procps (ps).
for tool in /usr/bin/time /usr/bin/python3 /usr/bin/ps; do
  [[ -x "$tool" ]] || { echo "crafted-files.sh: needs $tool (packages time, python3-pil, procps)" >&2; exit 64; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"

/usr/bin/python3 - "$work" "$only" <<'PY'
import os, struct, sys, zlib

work, only = sys.argv[1], sys.argv[2]
GIB = 1 << 30
BLOCK = 1 << 24

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

def header(width, height, colour):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))

def big_text(out, length):
    # a tEXt chunk of length bytes, written in blocks with a running CRC
    body = b"Comment\0"
    out.write(struct.pack(">I", length) + b"tEXt" + body)
    crc = zlib.crc32(b"tEXt" + body)
    left = length - len(body)
    block = b"x" * BLOCK
    while left > 0:
        part = block[: min(left, BLOCK)]
        out.write(part)
        crc = zlib.crc32(part, crc)
        left -= len(part)
    out.write(struct.pack(">I", crc))

def one_pixel_data():
    return chunk(b"IDAT", zlib.compress(b"\0\0\0\0\xff"))

def large_rgba_data():
    compressor = zlib.compressobj(9)
    row = b"\0" + b"\x80\x40\x20\xff" * 16384
    data = b"".join(compressor.compress(row) for _ in range(16384)) + compressor.flush()
    return chunk(b"IDAT", data)

def wanted(name):
    return only in ("", name)

if wanted("text-1gib"):
    with open(os.path.join(work, "text-1gib.png"), "wb") as out:
        start = header(1, 1, 6)
        out.write(start)
        big_text(out, GIB - len(start) - 12 - len(one_pixel_data()) - 12)
        out.write(one_pixel_data() + chunk(b"IEND", b""))

large = large_rgba_data() if wanted("image-and-text") or wanted("six-large") or wanted("many-large") else b""
if wanted("image-and-text"):
    with open(os.path.join(work, "image-and-text.png"), "wb") as out:
        start = header(16384, 16384, 6)
        out.write(start)
        big_text(out, GIB - len(start) - 12 - len(large) - 12)
        out.write(large + chunk(b"IEND", b""))

if wanted("six-large") or wanted("many-large"):
    for i in range(max(15, os.cpu_count() or 1) if wanted("many-large") else 6):
        with open(os.path.join(work, f"large-{i}.png"), "wb") as out:
            out.write(header(16384, 16384, 6) + large + chunk(b"IEND", b""))

if wanted("gif-comment"):
    with open(os.path.join(work, "gif-comment.gif"), "wb") as out:
        out.write(b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff")
        out.write(b"\x21\xfe")
        sub = b"\xff" + b"c" * 255
        blocks = GIB // 256 - 1  # 1 GiB less the header and the frame
        many = sub * (BLOCK // 256)
        for _ in range(blocks // (BLOCK // 256)):
            out.write(many)
        out.write(sub * (blocks % (BLOCK // 256)))
        out.write(b"\0")
        out.write(b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00\x3b")

if wanted("jpeg-comments"):
    import io
    from PIL import Image
    small = io.BytesIO()
    Image.new("RGB", (1, 1)).save(small, "JPEG")
    pixel = small.getvalue()
    segment = b"\xff\xfe" + struct.pack(">H", 65535) + b"c" * 65533
    count = (GIB - len(pixel)) // len(segment)
    with open(os.path.join(work, "jpeg-comments.jpg"), "wb") as out:
        out.write(pixel[:2])
        for _ in range(count // 256):
            out.write(segment * 256)
        out.write(segment * (count % 256))
        out.write(pixel[2:])

if wanted("empty-idat"):
    with open(os.path.join(work, "empty-idat.png"), "wb") as out:
        start = header(1, 1, 6) + one_pixel_data()
        out.write(start)
        empty = chunk(b"IDAT", b"")
        count = (GIB - len(start) - 12) // 12  # 89.5 million
        many = empty * (BLOCK // 12)
        for _ in range(count // (BLOCK // 12)):
            out.write(many)
        out.write(empty * (count % (BLOCK // 12)))
        out.write(chunk(b"IEND", b""))
PY

measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %M %x" -o "$work/time" "$vorlane" -o "$work/out" "$@" >/dev/null 2>"$work/err" || true
  read -r seconds kib status < <(tail -n 1 "$work/time")
  printf '%-16s %8.2f s %8.2f GiB  exit %s  %s\n' "$name" "$seconds" "$(awk -v k="$kib" 'BEGIN { print k / 1048576 }')" "$status" \
    "$(head -c 120 "$work/err" | tr '\n' ' ')"
  rm -f "$work/out"/*
}

# The sum of the resident sizes of every vorlane-trim below this shell,
# sampled every 50 ms while the command runs; its peak in KiB.
measure_sum() {
  local name=$1
  shift
  local start
  start=$(date +%s.%N)
  "$vorlane" -o "$work/out" "$@" >/dev/null 2>"$work/err" &
  local pid=$! peak=0 sum
  while kill -0 "$pid" 2>/dev/null; do
    sum=$(ps -o rss= --ppid "$pid" -p "$pid" 2>/dev/null | awk '{s += $1} END {print s + 0}')
    if ((sum > peak)); then peak=$sum; fi
    sleep 0.05
  done
  wait "$pid" && status=0 || status=$?
  printf '%-16s %8.2f s %8.2f GiB  exit %s (sum of the processes)\n' "$name" \
    "$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1048576 }')" "$status"
  rm -f "$work/out"/*
}

[[ -f "$work/text-1gib.png" ]] && measure text-1gib "$work/text-1gib.png"
[[ -f "$work/image-and-text.png" ]] && measure image-and-text "$work/image-and-text.png"
[[ -f "$work/gif-comment.gif" ]] && measure gif-comment "$work/gif-comment.gif"
[[ -f "$work/jpeg-comments.jpg" ]] && measure jpeg-comments "$work/jpeg-comments.jpg"
[[ -f "$work/empty-idat.png" ]] && measure empty-idat "$work/empty-idat.png"
if [[ -f "$work/large-6.png" ]]; then
  measure_sum many-large -j 0 "$work"/large-*.png
elif [[ -f "$work/large-0.png" ]]; then
  measure_sum six-large -j 6 "$work"/large-*.png
fi
exit 0
