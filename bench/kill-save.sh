#!/usr/bin/env bash
# Kills vorlane-trim at random moments while it trims a large BMP in place,
# and counts what each kill left: the file must always be a whole image
# (the old one or the trimmed one), and the folder must hold nothing else.
#
#   bench/kill-save.sh [--kills N] [--signal SIG] [--vorlane PATH] [--side PIXELS]
#
# --kills N       how many runs are killed (default 300)
# --signal SIG    the signal sent (default KILL; TERM works as well)
# --vorlane PATH  the vorlane-trim to use (default build/cli/vorlane-trim)
# --side PIXELS   the side of the square 24-bit BMP (default 4000, 48 MB)
#
# Each run trims one pixel off the left on the image left by the run
# before, and is killed after a random delay of up to one and a half times
# an unkilled run's time, so that kills fall in every step, the save
# included. It prints how many kills hit, how many runs ended by themselves,
# how many stray files and damaged images were found; it exits 1 when any.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kills=300
signal=KILL
vorlane="$root/build/cli/vorlane-trim"
side=4000

while [[ $# -gt 0 ]]; do
  case "$1" in
    --kills) kills=$2; shift 2 ;;
    --signal) signal=$2; shift 2 ;;
    --vorlane) vorlane=$2; shift 2 ;;
    --side) side=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "kill-save.sh: unknown argument '$1' (try --help)" >&2; exit 64 ;;
  esac
done
[[ -x "$vorlane" ]] || { echo "kill-save.sh: no $vorlane (make build)" >&2; exit 64; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image="$work/photo.bmp"

# A bottom-up 24-bit BMP, all grey.
python3 - "$image" "$side" <<'PY'
import struct, sys
path, side = sys.argv[1], int(sys.argv[2])
row = (side * 3 + 3) // 4 * 4
pixels = bytes([128]) * (row * side)
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(path, "wb") as out:
    out.write(header + info + pixels)
PY

# The width in a BMP's header, or "damaged" when the file is no whole BMP.
width_of() {
  python3 - "$1" <<'PY'
import os, struct, sys
data = open(sys.argv[1], "rb").read()
ok = len(data) >= 54 and data[:2] == b"BM" and struct.unpack("<I", data[2:6])[0] == len(data)
print(struct.unpack("<i", data[18:22])[0] if ok else "damaged")
PY
}

start=$(date +%s%N)
"$vorlane" --quiet --left 1 "$image"
run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "one unkilled run: ${run_ms} ms on a ${side} x ${side} BMP"

hit=0 finished=0 strays=0 damaged=0
width=$(width_of "$image")
for ((i = 0; i < kills; i++)); do
  "$vorlane" --quiet --left 1 "$image" 2>/dev/null &
  pid=$!
  sleep "$(awk -v ms="$run_ms" -v r="$RANDOM" 'BEGIN { printf "%.3f", ms * 1.5 * r / 32768 / 1000 }')"
  if kill "-$signal" "$pid" 2>/dev/null; then hit=$((hit + 1)); fi
  wait "$pid" 2>/dev/null || true
  entries=$(find "$work" -mindepth 1 | wc -l)
  if ((entries != 1)); then
    strays=$((strays + entries - 1))
    find "$work" -mindepth 1 ! -path "$image" -delete
  fi
  now=$(width_of "$image")
  if [[ "$now" == damaged ]] || ((now != width && now != width - 1)); then
    damaged=$((damaged + 1))
    break
  fi
  if ((now == width - 1)); then finished=$((finished + 1)); fi
  width=$now
done
echo "kills sent: $hit of $kills runs; trims applied: $finished; stray files: $strays; damaged images: $damaged"
((strays == 0 && damaged == 0))
