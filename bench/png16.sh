#!/usr/bin/env bash
# Trims a PNG of 16-bit samples (a 6000 × 4000 RGB photograph, 24 MP) with
# vorlane-trim and with ImageMagick, GraphicsMagick and vips, each of which
# keeps the 16 bits, and puts the table into docs/benchmarks.md under
# "## 16-bit PNG".
#
#   bench/png16.sh [--runs N] [--vorlane PATH] [--out FILE]
#
# --runs N        how many times every tool trims the file (default 5)
# --vorlane PATH  the vorlane-trim to measure (default build/cli/vorlane-trim)
# --out FILE      where the table goes (default docs/benchmarks.md)
#
# The photograph is Elephants_5640x3172.jpg of mate-backgrounds, scaled by
# ImageMagick at 16 bits a sample, so that the low bytes carry real detail.
# Each run trims top 10, bottom 20, left 5 and right 15 pixels in place on
# a fresh copy; the table shows the median wall time, the peak resident
# set (/usr/bin/time) and the output's kind, which must still be 16-bit.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
vorlane="$root/build/cli/vorlane-trim"
out="$root/docs/benchmarks.md"
top=10 bottom=20 left=5 right=15
width=6000 height=4000

while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --vorlane) vorlane=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "png16.sh: unknown argument '$1' (try --help)" >&2; exit 64 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "png16.sh: --runs needs a positive number" >&2; exit 64; }
[[ -x "$vorlane" ]] || { echo "png16.sh: no vorlane-trim at $vorlane (make build)" >&2; exit 1; }
vorlane=$(realpath "$vorlane")

photo=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
for need in /usr/bin/convert /usr/bin/mogrify /usr/bin/identify /usr/bin/gm /usr/bin/vips /usr/bin/time "$photo"; do
  [[ -e "$need" ]] || { echo "png16.sh: $need is missing (imagemagick, graphicsmagick, libvips-tools, time, mate-backgrounds)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source="$work/png16-rgb-24mp.png"
/usr/bin/convert "$photo" -strip -depth 16 -resize "${width}x${height}!" PNG48:"$source"

crop_width=$((width - left - right))
crop_height=$((height - top - bottom))
geometry="${crop_width}x${crop_height}+$left+$top"

run_tool() {
  local file=$2
  case "$1" in
    vorlane-trim) "$vorlane" --quiet --top $top --bottom $bottom --left $left --right $right "$file" ;;
    ImageMagick) /usr/bin/mogrify -crop "$geometry" +repage "$file" ;;
    GraphicsMagick) /usr/bin/gm mogrify -crop "$geometry" +repage "$file" ;;
    vips) /usr/bin/vips crop "$file" "$file.vips.png" $left $top $crop_width $crop_height && mv -f "$file.vips.png" "$file" ;;
  esac
}
export -f run_tool
export vorlane top bottom left right geometry crop_width crop_height

samples="$work/samples.tsv"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= runs; run++)); do
  for tool in vorlane-trim ImageMagick GraphicsMagick vips; do
    file="$work/trim.png"
    cp "$source" "$file"
    before=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/rss" bash -c 'run_tool "$0" "$1"' "$tool" "$file"
    after=$EPOCHREALTIME
    kind="$(/usr/bin/identify -format '%wx%h %[channels] %z-bit' "$file")"
    printf '%s\t%s\t%s\t%s\t%s\n' "$run" "$tool" "$before" "$after" "$(tail -n 1 "$work/rss")|$kind|$(stat -c %s "$file")" \
      >>"$samples"
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB, shared with other builds: load average $load_before before and $load_after after"
versions="vorlane-trim $("$vorlane" --version | head -n 1 | awk '{print $NF}'), $(/usr/bin/convert -version | head -n 1 | cut -d' ' -f2-4), GraphicsMagick $(/usr/bin/gm version | head -n 1 | awk '{print $2, $4}'), vips $(/usr/bin/vips --version | sed 's/^vips-//')"

SAMPLES=$samples OUT=$out RUNS=$runs MACHINE=$machine VERSIONS=$versions SOURCE_BYTES=$(stat -c %s "$source") \
  GEOMETRY="${crop_width}×${crop_height}" python3 - <<'PY'
import collections, datetime, os, statistics

env = os.environ
rows = collections.defaultdict(list)
for line in open(env["SAMPLES"], encoding="utf-8"):
    run, tool, before, after, rest = line.rstrip("\n").split("\t")
    rss, kind, size = rest.split("|")
    rows[tool].append((float(after) - float(before), int(rss), kind, int(size)))

base = statistics.median(t for t, *_ in rows["vorlane-trim"])
out = ["## 16-bit PNG", "",
       f"A 6000×4000 RGB PNG of 16-bit samples ({int(env['SOURCE_BYTES']) / 2**20:.1f} MiB; the 17.9 MP photograph "
       f"scaled at 16 bits, so the low bytes carry detail) trimmed to {env['GEOMETRY']}, each tool keeping the 16 "
       f"bits. Median of {env['RUNS']} runs, peak resident set of any run; written by `bench/png16.sh` on "
       f"{datetime.date.today().isoformat()}.", "",
       f"Machine: {env['MACHINE']}. The machine is shared, so the times vary from run to run by more than on an "
       "idle machine; the ratios between tools measured side by side hold better than the absolute times.", "",
       f"Versions: {env['VERSIONS']}.", "",
       "| tool | median wall | × vorlane-trim | peak memory | output | output size |",
       "|---|---|---|---|---|---|"]
for tool in ("vorlane-trim", "ImageMagick", "GraphicsMagick", "vips"):
    samples = rows[tool]
    wall = statistics.median(t for t, *_ in samples)
    rss = max(r for _, r, _, _ in samples)
    kind = samples[-1][2]
    size = samples[-1][3]
    out.append(f"| {tool} | {wall:.2f} s | {wall / base:.2f} | {rss / 1024:.0f} MiB | {kind} | {size / 2**20:.1f} MiB |")
section = "\n".join(out) + "\n"

path = env["OUT"]
text = open(path, encoding="utf-8").read()
heading = "\n## 16-bit PNG\n"
start = text.find(heading)
if start >= 0:
    end = text.find("\n## ", start + 1)
    text = text[:start + 1] + section + ("\n" + text[end + 1:] if end >= 0 else "")
else:
    at = text.find("\n## Notes")
    text = text[:at + 1] + section + "\n" + text[at + 1:] if at >= 0 else text.rstrip("\n") + "\n\n" + section
open(path, "w", encoding="utf-8").write(text)
print(section)
PY
