#!/usr/bin/env bash
# Trims the same photographs with vorlane-trim and with the tools people use
# instead (ImageMagick, GraphicsMagick, vips, and gifsicle for GIF), next to
# the codec floor (a plain decode and encode of each format with no crop),
# and writes the table to docs/benchmarks.md.
#
#   bench/peers.sh [--only files|scale|batch] [--runs N] [--vorlane PATH] [--out FILE]
#
# --only PART     just the corpus files, the scale series (1 to 64 MP JPEG
#                 and PNG, and the largest image) or the batch; all three
#                 by default
# --runs N        how many times every tool trims every file (default 5)
# --vorlane PATH  the vorlane-trim to measure (default build/cli/vorlane-trim,
#                 built with `make build` when it is missing)
# --out FILE      where the table goes (default docs/benchmarks.md)
#
# It installs the peers and the photographs from Debian when they are
# missing. Each measurement trims top 10, bottom 20, left 5 and right 15
# pixels in place on a fresh copy of the file; the table shows the median
# wall time of the whole process, its ratio to vorlane-trim's, the peak
# resident set (/usr/bin/time) and the size and kind of the output. The
# scale table shows how the time and memory grow with the image. The
# batch table shows the median wall time of trimming the whole batch, the
# CPU time it took, and checks that every file came out at the right size.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
only=""
runs=5
batch_runs=3
batch_files=200
vorlane=""
out="$root/docs/benchmarks.md"

# The margins, as every tool is asked to cut them.
top=10 bottom=20 left=5 right=15
# vorlane-trim writes a JPEG file with its source's own tables and sampling,
# so the peers are measured at their own defaults and once more at the
# source's quality as ImageMagick estimates it (source_quality, set for each
# JPEG file); the codec floor encodes at it too.

while [[ $# -gt 0 ]]; do
  case "$1" in
    --only) only=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --batch-runs) batch_runs=$2; shift 2 ;;
    --batch-files) batch_files=$2; shift 2 ;;
    --vorlane) vorlane=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "peers.sh: unknown argument '$1' (try --help)" >&2; exit 64 ;;
  esac
done
for count in "$runs" "$batch_runs" "$batch_files"; do
  [[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: --runs, --batch-runs and --batch-files need a positive number" >&2; exit 64; }
done
[[ -z "$only" || "$only" == files || "$only" == batch || "$only" == scale ]] ||
  { echo "peers.sh: --only takes files, batch or scale" >&2; exit 64; }

say() { echo "peers.sh: $*" >&2; }

# --- the peers and the photographs ------------------------------------------

# Each command is looked for where its Debian package puts it: another
# `convert` earlier on PATH is not ImageMagick's.
declare -A package_of=(
  [/usr/bin/mogrify]=imagemagick
  [/usr/bin/convert]=imagemagick
  [/usr/bin/identify]=imagemagick
  [/usr/bin/gm]=graphicsmagick
  [/usr/bin/gifsicle]=gifsicle
  [/usr/bin/vips]=libvips-tools
  [/usr/bin/vipsheader]=libvips-tools
  [/usr/bin/djpeg]=libjpeg-turbo-progs
  [/usr/bin/cjpeg]=libjpeg-turbo-progs
  [/usr/bin/pngtopnm]=netpbm
  [/usr/bin/time]=time
  [/usr/bin/xargs]=findutils
  [/usr/bin/file]=file
  [/usr/bin/python3]=python3
  [/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg]=mate-backgrounds
  [/usr/share/backgrounds/mate/nature/Storm.jpg]=mate-backgrounds
)

install_missing() {
  local missing=() path
  for path in "${!package_of[@]}"; do
    [[ -e "$path" ]] || missing+=("${package_of[$path]}")
  done
  [[ ${#missing[@]} -eq 0 ]] && return
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  say "installing ${missing[*]}"
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

find_vorlane() {
  if [[ -z "$vorlane" ]]; then
    vorlane="$root/build/cli/vorlane-trim"
    if [[ ! -x "$vorlane" ]]; then
      say "building vorlane-trim (make build)"
      make -C "$root" build >/dev/null
    fi
  fi
  [[ -x "$vorlane" ]] || { say "no vorlane-trim at $vorlane"; exit 1; }
  vorlane=$(realpath "$vorlane")
}

# --- the corpus ---------------------------------------------------------------

backgrounds=/usr/share/backgrounds/mate
convert=/usr/bin/convert

# name | what it is
corpus_files=(
  "jpeg-17.9mp-progressive.jpg|5640×3172 progressive JPEG, as shipped (Elephants_5640x3172.jpg)"
  "jpeg-2.5mp.jpg|1920×1280 baseline JPEG, as shipped (Storm.jpg)"
  "jpeg-2.5mp-q100.jpg|1920×1280 baseline JPEG at quality 100 with full-resolution chroma, Storm.jpg written again"
  "png-rgb-4mp.png|2667×1500 24-bit RGB PNG, the 17.9 MP photograph scaled down"
  "png-palette-1920x1080.png|1920×1080 palette PNG, the 17.9 MP photograph scaled and quantised to 256 colours"
  "gif-1920x1080.gif|1920×1080 GIF, the same 256-colour image"
  "gif-animated-640x360.gif|640×360 GIF animation of 60 frames as a screen recording is made: the 2.5 MP photograph scaled, a box moving over it, optimised with gifsicle -O2 (later frames cover only what changes)"
  "bmp-24bit-2.5mp.bmp|1920×1280 24-bit BMP, the 2.5 MP photograph"
  "bmp-8bit-1920x1080.bmp|1920×1080 8-bit uncompressed BMP, the same 256-colour image"
)

build_corpus() {
  local dir=$1
  mkdir -p "$dir"
  local big="$backgrounds/abstract/Elephants_5640x3172.jpg" mid="$backgrounds/nature/Storm.jpg"
  cp "$big" "$dir/jpeg-17.9mp-progressive.jpg"
  cp "$mid" "$dir/jpeg-2.5mp.jpg"
  "$convert" "$mid" -quality 100 -sampling-factor 1x1 "$dir/jpeg-2.5mp-q100.jpg"
  "$convert" "$big" -strip -resize '2667x1500!' PNG24:"$dir/png-rgb-4mp.png"
  "$convert" "$big" -strip -resize '1920x1080!' -colors 256 PNG8:"$dir/png-palette-1920x1080.png"
  "$convert" "$dir/png-palette-1920x1080.png" -strip "$dir/gif-1920x1080.gif"
  local frames=() i
  "$convert" "$mid" -strip -resize '640x360!' -colors 128 "$dir/animation-ground.png"
  for ((i = 0; i < 60; i++)); do
    frames+=("(" "$dir/animation-ground.png" -fill '#e03020' -draw
      "rectangle $((20 + 9 * i)),$((140 + 4 * (i % 12))) $((80 + 9 * i)),$((190 + 4 * (i % 12)))" ")")
  done
  "$convert" "${frames[@]}" -set delay 6 -loop 0 "$dir/animation-full.gif"
  /usr/bin/gifsicle -O2 "$dir/animation-full.gif" -o "$dir/gif-animated-640x360.gif"
  rm -f "$dir/animation-ground.png" "$dir/animation-full.gif"
  "$convert" "$mid" -strip -type TrueColor BMP3:"$dir/bmp-24bit-2.5mp.bmp"
  # The process's own baseline: a trim of an image of a few pixels.
  "$convert" "$mid" -strip -resize '64x36!' "$dir/baseline.jpg"
  "$convert" "$dir/png-palette-1920x1080.png" -strip -type Palette -compress None \
    BMP3:"$dir/bmp-8bit-1920x1080.bmp"
}

# --- the tools ----------------------------------------------------------------

# Every tool trims "$file" in place; its size is "$width"x"$height" and its
# suffix "$suffix". Each prints nothing on success.
crop_geometry() { echo "$((width - left - right))x$((height - top - bottom))+$left+$top"; }

run_vorlane() {
  "$vorlane" --quiet --top "$top" --bottom "$bottom" --left "$left" --right "$right" "$file"
}
run_imagemagick() { /usr/bin/mogrify -crop "$(crop_geometry)" +repage "$file"; }
run_imagemagick_q() { /usr/bin/mogrify -quality "$source_quality" -crop "$(crop_geometry)" +repage "$file"; }
run_graphicsmagick() { /usr/bin/gm mogrify -crop "$(crop_geometry)" +repage "$file"; }
run_graphicsmagick_q() {
  /usr/bin/gm mogrify -quality "$source_quality" -crop "$(crop_geometry)" +repage "$file"
}
# GIF animations: gifsicle crops every frame in screen coordinates and keeps
# the animation optimised; ImageMagick and GraphicsMagick do it right only
# when told to compose the frames first (-coalesce), and ImageMagick to
# optimise them again (-layers Optimize).
run_gifsicle() { /usr/bin/gifsicle --batch --crop "$left,$top+$((width - left - right))x$((height - top - bottom))" "$file"; }
run_imagemagick_coalesce() {
  /usr/bin/convert "$file" -coalesce -crop "$(crop_geometry)" +repage -layers Optimize "$file.im.gif" &&
    mv -f "$file.im.gif" "$file"
}
run_graphicsmagick_coalesce() {
  /usr/bin/gm convert "$file" -coalesce -crop "$(crop_geometry)" +repage "$file.gm.gif" && mv -f "$file.gm.gif" "$file"
}
vips_crop_to() {
  /usr/bin/vips crop "$file" "$1" "$left" "$top" \
    "$((width - left - right))" "$((height - top - bottom))"
}
run_vips() { vips_crop_to "$file.vips.$suffix" && mv -f "$file.vips.$suffix" "$file"; }
run_vips_q() { vips_crop_to "${file}.vips.${suffix}[Q=$source_quality]" && mv -f "$file.vips.$suffix" "$file"; }
# The codec floor: decode and encode again, no crop.
run_floor() {
  case "$suffix" in
    jpg) /usr/bin/djpeg "$file" | /usr/bin/cjpeg -quality "$source_quality" >"$file.floor" ;;
    png) /usr/bin/pngtopnm "$file" | /usr/bin/pnmtopng >"$file.floor" 2>/dev/null ;;
    gif) /usr/bin/giftopnm "$file" | /usr/bin/pamtogif >"$file.floor" 2>/dev/null ;;
    bmp) /usr/bin/bmptopnm "$file" 2>/dev/null | /usr/bin/ppmtobmp >"$file.floor" 2>/dev/null ;;
  esac && mv -f "$file.floor" "$file"
}
export -f crop_geometry vips_crop_to run_vorlane run_imagemagick run_imagemagick_q run_graphicsmagick \
  run_graphicsmagick_q run_vips run_vips_q run_floor run_gifsicle run_imagemagick_coalesce run_graphicsmagick_coalesce

# tool name | function | formats it runs on
tools=(
  "vorlane-trim|run_vorlane|jpg png gif bmp"
  "ImageMagick|run_imagemagick|jpg png gif bmp"
  "ImageMagick -quality Q|run_imagemagick_q|jpg"
  "GraphicsMagick|run_graphicsmagick|jpg png gif bmp"
  "GraphicsMagick -quality Q|run_graphicsmagick_q|jpg"
  "vips|run_vips|jpg png gif bmp"
  "vips [Q=Q]|run_vips_q|jpg"
  "gifsicle|run_gifsicle|gif"
  "ImageMagick -coalesce|run_imagemagick_coalesce|gif"
  "GraphicsMagick -coalesce|run_graphicsmagick_coalesce|gif"
  "codec floor|run_floor|jpg png gif bmp"
)

floor_command() {
  case "$1" in
    jpg) echo "djpeg | cjpeg -quality Q" ;;
    png) echo "pngtopnm | pnmtopng" ;;
    gif) echo "giftopnm | pamtogif" ;;
    bmp) echo "bmptopnm | ppmtobmp" ;;
  esac
}

# ImageMagick's estimate of a JPEG file's quality; empty for other files.
jpeg_quality() { [[ $1 != *.jpg ]] || /usr/bin/identify -format '%Q' "$1"; }

micros_to_seconds() { printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)); }

# One measurement: prints run, file, tool, wall seconds, peak KiB, output
# bytes, exit status, output size in pixels and the output's kind.
measure() {
  local run=$1 name=$2 tool=$3 function=$4 scratch=$5
  local file="$scratch/$name"
  rm -f "$scratch"/*
  cp "$work/corpus/$name" "$file"
  local before after status=0
  before=$EPOCHREALTIME
  file="$file" width="$width" height="$height" suffix="$suffix" vorlane="$vorlane" top=$top bottom=$bottom \
    left=$left right=$right source_quality=$source_quality \
    /usr/bin/time -f '%M' -o "$scratch.rss" bash -c "$function" >"$scratch.log" 2>&1 || status=$?
  after=$EPOCHREALTIME
  local rss bytes dims kind
  rss=$(tail -n 1 "$scratch.rss")
  bytes=$(stat -c %s "$file")
  dims=$(/usr/bin/identify -ping -format '%wx%h' "${file}[0]" 2>/dev/null || echo "?")
  kind=$(/usr/bin/file -b "$file" | tr '\t' ' ')
  [[ $suffix != gif ]] || kind+=", $(/usr/bin/identify -format '%n\n' "$file" 2>/dev/null | head -n 1) frames"
  [[ $status -eq 0 ]] || kind="failed: $(head -c 200 "$scratch.log" | tr '\t\n' '  ')"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$name" "$tool" \
    "$(micros_to_seconds $((${after/./} - ${before/./})))" "$rss" "$bytes" "$status" "$dims" "$kind"
}

# --- the report -------------------------------------------------------------

# Puts the section in file $2, which starts with the heading $3, into the
# report $1: in place of the section under that heading, else before the
# first of the headings $4... that the report has, else at the end. Prints
# the section.
place_section() {
  OUT=$1 SECTION=$2 python3 - "${@:3}" <<'PY'
import os, sys

heading, *before = ("\n" + h for h in sys.argv[1:])
section = open(os.environ["SECTION"], encoding="utf-8").read()
out = os.environ["OUT"]
text = open(out, encoding="utf-8").read() if os.path.exists(out) else ""
start = text.find(heading)
if start >= 0:
    end = text.find("\n## ", start + 1)
    text = text[:start + 1] + section + ("\n" + text[end + 1:] if end >= 0 else "")
else:
    for later in before:
        at = text.find(later)
        if at >= 0:
            text = text[:at + 1] + section + "\n" + text[at + 1:]
            break
    else:
        text = text.rstrip("\n") + "\n\n" + section
open(out, "w", encoding="utf-8").write(text)
print(section)
PY
}

# Writes the markdown table from the samples. The "## Scale", "## Batch" and
# "## Notes" sections already in the output file are kept as they are, below
# the new tables.
write_report() {
  SAMPLES=$1 CORPUS=$2 OUT=$3 RUNS=$runs MARGINS="$top $bottom $left $right" \
    MACHINE=$machine VERSIONS=$versions python3 - <<'PY'
import collections, datetime, os, re, statistics

env = os.environ
top, bottom, left, right = (int(v) for v in env["MARGINS"].split())
vorlane = "vorlane-trim"
floor = "codec floor"

corpus = []
for line in open(env["CORPUS"], encoding="utf-8"):
    name, what, width, height, size, floor_command = line.rstrip("\n").split("\t")
    corpus.append(dict(name=name, what=what, width=int(width), height=int(height),
                       size=int(size), floor=floor_command))

samples = collections.defaultdict(list)
tool_order = []
for line in open(env["SAMPLES"], encoding="utf-8"):
    run, name, tool, wall, rss, size, status, dims, kind = line.rstrip("\n").split("\t")
    samples[(name, tool)].append(dict(wall=float(wall), rss=int(rss), size=int(size),
                                      status=int(status), dims=dims, kind=kind))
    if tool not in tool_order:
        tool_order.append(tool)

def short_kind(kind):
    if kind.startswith("failed"):
        return kind
    if kind.startswith("JPEG"):
        return "JPEG " + ("progressive" if "progressive" in kind else "baseline")
    if kind.startswith("PNG"):
        match = re.search(r"(\d+-bit(?:/color \w+| colormap| grayscale(?: with alpha)?))", kind)
        return "PNG " + (match.group(1) if match else "?")
    if kind.startswith("GIF"):
        frames = re.search(r", (\d+) frames", kind)
        return "GIF" if not frames or frames.group(1) == "1" else f"GIF, {frames.group(1)} frames"
    if kind.startswith("PC bitmap"):
        match = re.search(r"x (\d+)(?:,|$)", kind)
        return f"BMP {match.group(1)}-bit" if match else "BMP"
    return kind.split(",")[0]

def summary(name, tool):
    runs = samples.get((name, tool))
    if not runs:
        return None
    failed = [r for r in runs if r["status"] != 0]
    return dict(wall=statistics.median(r["wall"] for r in runs),
                rss=max(r["rss"] for r in runs) / 1024.0,
                size=runs[-1]["size"], dims=runs[-1]["dims"],
                kind=short_kind((failed or runs)[-1]["kind"]), failed=bool(failed))

baseline = summary("baseline.jpg", vorlane)
baseline_mib = baseline["rss"] if baseline else 0.0

def mib(value):
    return f"{value:.0f}" if value >= 10 else f"{value:.1f}"

def yes_no(ok, detail):
    return ("met" if ok else "**missed**") + f" ({detail})"

out = []
out.append("# Benchmarks: vorlane-trim and its peers")
out.append("")
out.append(f"Written by `bench/peers.sh` on {datetime.date.today().isoformat()}, "
           f"{env['RUNS']} run{'s' if env['RUNS'] != '1' else ''}, on {env['MACHINE']}.  ")
out.append(f"Peers: {env['VERSIONS']}.")
out.append("")
out.append(f"Every tool trims top {top}, bottom {bottom}, left {left} and right {right} pixels off a fresh "
           "copy of each file, in place: `vorlane-trim`, ImageMagick `mogrify -crop WxH+5+10 +repage`, "
           "GraphicsMagick `gm mogrify -crop WxH+5+10 +repage`, and `vips crop` followed by a rename. "
           "vorlane-trim writes a JPEG file with its source's own quantisation tables and chroma sampling, "
           "so for JPEG the peers run a second time at the source's quality Q, as ImageMagick estimates it "
           "(in the corpus table); the codec floor encodes at Q too. A quality-100 source therefore stays "
           "large: vorlane-trim changes nothing but the margins, ImageMagick keeps the quality as well, "
           "GraphicsMagick and vips write their default of 75. "
           "The codec floor decodes and encodes each file with no crop (command below). "
           "Times are the median wall time of the whole process over the runs, each started from a "
           "small `bash -c` (about 2 ms, in every figure); the ratio is the tool's median over "
           "vorlane-trim's, so above 1 means vorlane-trim is faster. Peak memory is the largest "
           "resident set of any run (`/usr/bin/time`; for a pipe, its larger process). "
           "The output columns show what each tool left in the file.")
out.append("")
out.append("## Corpus")
out.append("")
out.append("Built from the photographs of Debian's `mate-backgrounds`.")
out.append("")
out.append("| file | what | on disk | decoded at 32 bits | codec floor |")
out.append("|---|---|---:|---:|---|")
for c in corpus:
    decoded = c["width"] * c["height"] * 4 / 2**20
    out.append(f"| {c['name']} | {c['what']} | {c['size']:,} B | {decoded:.1f} MiB | `{c['floor'].replace('|', chr(92) + '|')}` |")
out.append("")
out.append("## Results")
for c in corpus:
    name = c["name"]
    ours = summary(name, vorlane)
    expected = f"{c['width'] - left - right}x{c['height'] - top - bottom}"
    out.append("")
    out.append(f"### {name}")
    out.append("")
    out.append("| tool | median wall | × vorlane-trim | peak memory | output | output size | output kind |")
    out.append("|---|---:|---:|---:|---:|---:|---|")
    for tool in tool_order:
        s = summary(name, tool)
        if s is None:
            continue
        ratio = f"{s['wall'] / ours['wall']:.2f}" if ours and ours["wall"] > 0 else "?"
        dims = s["dims"]
        wanted = f"{c['width']}x{c['height']}" if tool == floor else expected
        if dims != wanted:
            dims += " (wrong size)"
        wall = f"{s['wall']:.3f} s" + (" (failed)" if s["failed"] else "")
        label = f"**{tool}**" if tool == vorlane else tool
        out.append(f"| {label} | {wall} | {ratio} | {mib(s['rss'])} MiB | {dims} | {s['size']:,} B | {s['kind']} |")

out.append("")
out.append("## Targets")
out.append("")
out.append("On every JPEG and PNG file at least 1.3× as fast as vips, 1.5× GraphicsMagick and 2× ImageMagick (for "
           "JPEG the peers at the source's quality); on the 24-bit BMP at least 1.3× ImageMagick; output no larger "
           "than ImageMagick's for PNG, GIF and BMP; peak memory above the process's own baseline (the peak of a "
           f"trim of a 64×36 JPEG, {baseline_mib:.1f} MiB) at most 2.2 times the decoded 32-bit image. "
           "The first column asks for more: faster than every peer, at their defaults and at the source's quality.")
out.append("")
out.append("| file | faster than every peer | ≥ 1.3× vips | ≥ 1.5× GraphicsMagick | ≥ 2× ImageMagick | size ≤ ImageMagick | memory above baseline ≤ 2.2× decoded |")
out.append("|---|---|---|---|---|---|---|")
peers_default = ["ImageMagick", "GraphicsMagick", "vips", "gifsicle", "ImageMagick -coalesce",
                 "GraphicsMagick -coalesce"]
for c in corpus:
    name = c["name"]
    ours = summary(name, vorlane)
    if ours is None:
        continue
    jpeg = name.endswith(".jpg")
    row = [name]
    found = [(summary(name, p), p) for p in tool_order if p not in (vorlane, floor)]
    found = [(s, p) for s, p in found if s is not None and not s["failed"]]
    if found:
        fastest, who = min(found, key=lambda item: item[0]["wall"])
        row.append(yes_no(ours["wall"] < fastest["wall"], f"{fastest['wall'] / ours['wall']:.2f}× {who}"))
    else:
        row.append("–")
    def at_least(peer, ratio, applies):
        s = summary(name, peer)
        if not applies or s is None:
            return "–"
        return yes_no(s["wall"] / ours["wall"] >= ratio, f"{s['wall'] / ours['wall']:.2f}×")
    still_or_photo = jpeg or name.endswith(".png")
    row.append(at_least("vips [Q=Q]" if jpeg else "vips", 1.3, still_or_photo))
    row.append(at_least("GraphicsMagick -quality Q" if jpeg else "GraphicsMagick", 1.5, still_or_photo))
    if name.startswith("bmp-24bit"):
        row.append(at_least("ImageMagick", 1.3, True).replace(")", ", target 1.3×)"))
    else:
        row.append(at_least("ImageMagick -quality Q" if jpeg else "ImageMagick", 2.0, still_or_photo))
    im = summary(name, "ImageMagick")
    if jpeg or im is None:
        row.append("–")
    else:
        difference = ours["size"] - im["size"]
        row.append(yes_no(difference <= 0, f"{ours['size'] / im['size']:.3f}×, {difference:+,} B"))
    decoded = c["width"] * c["height"] * 4 / 2**20
    above = (ours["rss"] - baseline_mib) / decoded
    row.append(yes_no(above <= 2.2, f"{above:.2f}×, {mib(ours['rss'])} MiB"))
    if ours["failed"]:
        row[0] += " (vorlane-trim failed)"
    out.append("| " + " | ".join(row) + " |")

notes = ""
if os.path.exists(env["OUT"]):
    previous = "\n" + open(env["OUT"], encoding="utf-8").read()
    kept = [at for at in (previous.find("\n## Scale"), previous.find("\n## Batch"), previous.find("\n## Notes"))
            if at >= 0]
    if kept:
        notes = previous[min(kept) + 1:]
text = "\n".join(out) + "\n"
if notes:
    text += "\n" + notes
open(env["OUT"], "w", encoding="utf-8").write(text)
print(text)
PY
}

# --- the batch ---------------------------------------------------------------

# Every batch command trims all the files of "$dir" (named *.jpg) in place.
# "$cores" is the number of cores; the peers run at the source's quality
# ("$batch_quality"), which vorlane-trim keeps, so that every tool writes
# the same quality.
batch_vorlane() { "$vorlane" -q -j "$1" -t "$top" -b "$bottom" -l "$left" -r "$right" "$dir"/*.jpg; }
batch_vorlane_cores() { batch_vorlane 0; }
batch_vorlane_one() { batch_vorlane 1; }
each_file() { printf '%s\0' "$dir"/*.jpg | /usr/bin/xargs -0 -n 1 -P "$cores" "$@"; }
batch_xargs_vorlane() { each_file "$vorlane" -q -t "$top" -b "$bottom" -l "$left" -r "$right"; }
batch_imagemagick() { /usr/bin/mogrify -quality "$batch_quality" -crop "$geometry" +repage "$dir"/*.jpg; }
batch_xargs_imagemagick() { each_file /usr/bin/mogrify -quality "$batch_quality" -crop "$geometry" +repage; }
batch_graphicsmagick() { /usr/bin/gm mogrify -quality "$batch_quality" -crop "$geometry" +repage "$dir"/*.jpg; }
batch_xargs_graphicsmagick() { each_file /usr/bin/gm mogrify -quality "$batch_quality" -crop "$geometry" +repage; }
vips_in_place() {
  /usr/bin/vips crop "$1" "$1.vips.jpg[Q=$batch_quality]" "$left" "$top" "$crop_width" "$crop_height" &&
    mv -f "$1.vips.jpg" "$1"
}
batch_xargs_vips() { each_file bash -c 'vips_in_place "$1"' vips; }
export -f batch_vorlane batch_vorlane_cores batch_vorlane_one each_file batch_xargs_vorlane batch_imagemagick \
  batch_xargs_imagemagick batch_graphicsmagick batch_xargs_graphicsmagick vips_in_place batch_xargs_vips

# tool | command as the table shows it | function
batch_tools=(
  "vorlane-trim -j 0|vorlane-trim -j 0 FILES|batch_vorlane_cores"
  "vorlane-trim|vorlane-trim FILES (one job)|batch_vorlane_one"
  "xargs -P vorlane-trim|xargs -P CORES -n 1 vorlane-trim|batch_xargs_vorlane"
  "mogrify|mogrify -quality Q FILES|batch_imagemagick"
  "xargs -P mogrify|xargs -P CORES -n 1 mogrify -quality Q|batch_xargs_imagemagick"
  "gm mogrify|gm mogrify -quality Q FILES|batch_graphicsmagick"
  "xargs -P gm mogrify|xargs -P CORES -n 1 gm mogrify -quality Q|batch_xargs_graphicsmagick"
  "xargs -P vips|xargs -P CORES -n 1 vips crop, then mv|batch_xargs_vips"
)

# Prints run, tool, wall seconds, user + system seconds, peak KiB, exit
# status and how many files came out at the expected size.
measure_batch() {
  local run=$1 tool=$2 function=$3 dir=$4 source=$5
  rm -rf "$dir"
  mkdir -p "$dir"
  local i
  for ((i = 1; i <= batch_files; i++)); do cp "$source" "$(printf '%s/photo-%03d.jpg' "$dir" "$i")"; done
  sync
  local before after status=0
  before=$EPOCHREALTIME
  dir="$dir" cores="$cores" vorlane="$vorlane" top=$top bottom=$bottom left=$left right=$right \
    geometry="$geometry" crop_width=$crop_width crop_height=$crop_height batch_quality=$batch_quality \
    /usr/bin/time -f '%U %S %M' -o "$dir.time" bash -c "$function" >"$dir.log" 2>&1 || status=$?
  after=$EPOCHREALTIME
  local user system rss right_size
  read -r user system rss < <(tail -n 1 "$dir.time")
  right_size=$(/usr/bin/identify -ping -format '%wx%h\n' "$dir"/*.jpg 2>/dev/null | grep -cx "${crop_width}x${crop_height}" || true)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$tool" "$(micros_to_seconds $((${after/./} - ${before/./})))" \
    "$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')" "$rss" "$status" "$right_size"
}

# Writes the batch table into the output file: in place of its "## Batch"
# section, else before "## Notes", else at the end.
write_batch_report() {
  SAMPLES=$1 SECTION="$work/batch.md" TOOLS="$(printf '%s\n' "${batch_tools[@]}")" RUNS=$batch_runs FILES=$batch_files \
    CORES=$cores MACHINE=$machine VERSIONS=$versions QUALITY=$batch_quality CROP="${crop_width}×${crop_height}" \
    python3 - <<'PY'
import collections, datetime, os, statistics

env = os.environ
tools = [line.split("|")[:2] for line in env["TOOLS"].splitlines()]
samples = collections.defaultdict(list)
for line in open(env["SAMPLES"], encoding="utf-8"):
    run, tool, wall, cpu, rss, status, right = line.rstrip("\n").split("\t")
    samples[tool].append(dict(wall=float(wall), cpu=float(cpu), rss=int(rss), status=int(status), right=int(right)))

files = int(env["FILES"])
ours = statistics.median(s["wall"] for s in samples["vorlane-trim -j 0"])
out = ["## Batch: %d copies of the 2.5 MP JPEG" % files, ""]
out.append(f"Written by `bench/peers.sh --only batch` on {datetime.date.today().isoformat()}, "
           f"{env['RUNS']} run{'s' if env['RUNS'] != '1' else ''}, on {env['MACHINE']}.  ")
out.append(f"Peers: {env['VERSIONS']}.")
out.append("")
out.append(f"Every tool trims the same margins off {files} fresh copies of `jpeg-2.5mp.jpg` (1920×1280, "
           f"baseline) in one folder, in place. The peers write at the source's quality Q "
           f"({env['QUALITY']}, ImageMagick's estimate), which vorlane-trim keeps. `xargs -P` runs one process a file, {env['CORES']} at a time (the "
           "number of cores); ImageMagick and GraphicsMagick may use threads of their own besides. "
           "Wall time is the median over the runs; CPU time is the median over the runs of the user "
           "plus system time of all of a run's processes; peak memory is the largest resident set "
           f"of any one process. The last column counts the files that came out at {env['CROP']}.")
out.append("")
out.append("| tool | command | median wall | files/s | × vorlane-trim -j 0 | CPU time | peak memory | right size |")
out.append("|---|---|---:|---:|---:|---:|---:|---:|")
for tool, command in tools:
    runs = samples.get(tool)
    if not runs:
        continue
    wall = statistics.median(r["wall"] for r in runs)
    cpu = statistics.median(r["cpu"] for r in runs)
    rss = max(r["rss"] for r in runs) / 1024.0
    right = min(r["right"] for r in runs)
    failed = any(r["status"] != 0 for r in runs)
    label = f"**{tool}**" if tool.startswith("vorlane-trim") else tool
    out.append(f"| {label} | `{command.replace('|', chr(92) + '|')}` | {wall:.2f} s{' (failed)' if failed else ''} | "
               f"{files / wall:.0f} | {wall / ours:.2f} | {cpu:.1f} s | {rss:.0f} MiB | {right} of {files} |")
open(env["SECTION"], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
  place_section "$2" "$work/batch.md" "## Batch" "## Notes"
}

# Measures every batch tool batch_runs times into the samples file.
run_batch() {
  local samples=$1 source="$work/corpus/jpeg-2.5mp.jpg" width height
  read -r width height < <(/usr/bin/identify -ping -format '%w %h\n' "$source")
  crop_width=$((width - left - right)) crop_height=$((height - top - bottom))
  batch_quality=$(jpeg_quality "$source")
  geometry="${crop_width}x${crop_height}+$left+$top"
  : >"$samples"
  local run entry tool command function
  for ((run = 1; run <= batch_runs; run++)); do
    say "batch run $run of $batch_runs"
    for entry in "${batch_tools[@]}"; do
      IFS='|' read -r tool command function <<<"$entry"
      measure_batch "$run" "$tool" "$function" "$work/batch" "$source" >>"$samples"
    done
  done
}

# --- the scale series --------------------------------------------------------

# The 17.9 MP photograph scaled to 1, 4, 16 and 64 MP, as a baseline JPEG
# at quality 90 and as a 24-bit RGB PNG, and once to the largest image the
# tool takes (16384 × 16384, 2^28 pixels) as a JPEG for its peak memory.
# vips makes them: ImageMagick's Debian policy (256 MiB of memory, 1 GiB of
# disk cache) cannot hold the largest. The peers write JPEG at quality 90,
# the quality vorlane-trim keeps.
scale_quality=90
scale_sizes=("1mp|1333|750" "4mp|2667|1500" "16mp|5333|3000" "64mp|10667|6000")
scale_limit="jpeg-limit-268mp.jpg|16384|16384"

build_scale_corpus() {
  local dir=$1 big="$backgrounds/abstract/Elephants_5640x3172.jpg" entry name w h
  mkdir -p "$dir"
  for entry in "${scale_sizes[@]}"; do
    IFS='|' read -r name w h <<<"$entry"
    /usr/bin/vips thumbnail "$big" "$dir/jpeg-$name.jpg[Q=$scale_quality,strip]" "$w" --height "$h" --size force
    /usr/bin/vips thumbnail "$big" "$dir/png-rgb-$name.png[strip]" "$w" --height "$h" --size force
  done
  IFS='|' read -r name w h <<<"$scale_limit"
  /usr/bin/vips thumbnail "$big" "$dir/$name[Q=$scale_quality,strip]" "$w" --height "$h" --size force
}

# tool | function | formats | files (all, or the pixel limit and the baseline too)
scale_tools=(
  "vorlane-trim|run_vorlane|jpg png|all"
  "ImageMagick|scale_imagemagick|jpg png|sizes"
  "GraphicsMagick|scale_graphicsmagick|jpg png|sizes"
  "vips|scale_vips|jpg png|sizes"
  "codec floor|run_floor|jpg|sizes"
)

# JPEG at the quality vorlane-trim keeps, PNG at each tool's defaults.
scale_imagemagick() { if [[ $suffix == jpg ]]; then run_imagemagick_q; else run_imagemagick; fi; }
scale_graphicsmagick() { if [[ $suffix == jpg ]]; then run_graphicsmagick_q; else run_graphicsmagick; fi; }
scale_vips() { if [[ $suffix == jpg ]]; then run_vips_q; else run_vips; fi; }
export -f scale_imagemagick scale_graphicsmagick scale_vips

# Measures the scale series runs times into the samples file, with the same
# measure as the corpus files.
run_scale() {
  local samples=$1 run entry tool function formats files name
  : >"$samples"
  local names=() size
  for size in "${scale_sizes[@]}"; do names+=("jpeg-${size%%|*}.jpg" "png-rgb-${size%%|*}.png"); done
  for ((run = 1; run <= runs; run++)); do
    say "scale run $run of $runs"
    for name in "${names[@]}" "${scale_limit%%|*}" baseline.jpg; do
      suffix=${name##*.}
      width=$(/usr/bin/vipsheader -f width "$work/corpus/$name")
      height=$(/usr/bin/vipsheader -f height "$work/corpus/$name")
      source_quality=$scale_quality
      for entry in "${scale_tools[@]}"; do
        IFS='|' read -r tool function formats files <<<"$entry"
        [[ " $formats " == *" $suffix "* ]] || continue
        [[ $files == all || ( $name != "${scale_limit%%|*}" && $name != baseline.jpg ) ]] || continue
        measure "$run" "$name" "$tool" "$function" "$work/scratch" >>"$samples"
      done
    done
  done
}

# Writes the scale table into the output file: in place of its "## Scale"
# section, else before "## Batch", else before "## Notes", else at the end.
write_scale_report() {
  SAMPLES=$1 SECTION="$work/scale.md" RUNS=$runs MACHINE=$machine VERSIONS=$versions QUALITY=$scale_quality \
    SIZES="$(printf '%s\n' "${scale_sizes[@]}")" LIMIT=$scale_limit python3 - <<'PY'
import collections, datetime, os, statistics

env = os.environ
samples = collections.defaultdict(list)
for line in open(env["SAMPLES"], encoding="utf-8"):
    run, name, tool, wall, rss, size, status, dims, kind = line.rstrip("\n").split("\t")
    samples[(name, tool)].append(dict(wall=float(wall), rss=int(rss), size=int(size), status=int(status), dims=dims))

def median(name, tool):
    runs = samples.get((name, tool))
    if not runs:
        return None
    return dict(wall=statistics.median(r["wall"] for r in runs), rss=max(r["rss"] for r in runs) / 1024.0,
                size=runs[-1]["size"], failed=any(r["status"] != 0 for r in runs), dims=runs[-1]["dims"])

sizes = [line.split("|") for line in env["SIZES"].splitlines()]
peers = ["ImageMagick", "GraphicsMagick", "vips", "codec floor"]
baseline = median("baseline.jpg", "vorlane-trim")
base_mib = baseline["rss"] if baseline else 0.0
targets = []

def decoded_mib(w, h):
    return int(w) * int(h) * 4 / 2**20

out = ["## Scale: 1 to 64 MP", ""]
out.append(f"Written by `bench/peers.sh --only scale` on {datetime.date.today().isoformat()}, "
           f"{env['RUNS']} run{'s' if env['RUNS'] != '1' else ''}, on {env['MACHINE']}.  ")
out.append(f"Peers: {env['VERSIONS']}.")
out.append("")
out.append("The 17.9 MP photograph scaled by `vips thumbnail` to 1, 4, 16 and 64 MP, as a baseline JPEG at "
           f"quality {env['QUALITY']} and as a 24-bit RGB PNG; the same margins are trimmed in place. The peers "
           f"write JPEG at quality {env['QUALITY']}, the quality vorlane-trim keeps; the codec floor is "
           f"`djpeg | cjpeg -quality {env['QUALITY']}`. Each cell is the peer's median wall time over "
           "vorlane-trim's (above 1: vorlane-trim is faster). ms/MP is vorlane-trim's median wall time a "
           "megapixel. Memory is vorlane-trim's peak resident set above its own baseline (the peak of a "
           f"trim of a 64×36 JPEG, {base_mib:.1f} MiB) over the image decoded at 32 bits a pixel.")
out.append("")
out.append("| file | vorlane-trim | ms/MP | " + " | ".join(peers) + " | peak | peak above baseline / decoded 32-bit |")
out.append("|---|---:|---:|" + "---:|" * len(peers) + "---:|---:|")
for kind, prefix, suffix in (("JPEG", "jpeg-", ".jpg"), ("PNG", "png-rgb-", ".png")):
    for label, w, h in sizes:
        name = prefix + label + suffix
        ours = median(name, "vorlane-trim")
        if ours is None:
            continue
        mp = int(w) * int(h) / 1e6
        cells = []
        for peer in peers:
            s = median(name, peer)
            if s is None:
                cells.append("–")
                continue
            ratio = s["wall"] / ours["wall"]
            cells.append(("**%.2f**" if ratio < 1 else "%.2f") % ratio + (" (failed)" if s["failed"] else ""))
            if peer != "codec floor":
                targets.append((name, peer, ratio, label == "64mp" and peer == "vips"))
        memory = (ours["rss"] - base_mib) / decoded_mib(w, h)
        wall = f"{ours['wall']:.3f} s" + (" (failed)" if ours["failed"] else "")
        out.append(f"| {name} ({w}×{h}) | {wall} | {ours['wall'] * 1000 / mp:.0f} | " + " | ".join(cells) +
                   f" | {ours['rss']:.0f} MiB | {memory:.2f} |")

name, w, h = env["LIMIT"].split("|")
limit = median(name, "vorlane-trim")
if limit:
    out.append("")
    out.append(f"At the largest image the tool takes, {name} ({w}×{h}, {decoded_mib(w, h):.0f} MiB decoded at "
               f"32 bits): {limit['wall']:.2f} s, peak {limit['rss'] / 1024:.2f} GiB, "
               f"{(limit['rss'] - base_mib) / decoded_mib(w, h):.2f}× the decoded image above the baseline"
               + (" (failed)" if limit["failed"] else "") + ".")
behind = [f"{n} ({p} {r:.2f})" for n, p, r, _ in targets if r <= 1]
vips64 = [f"{n} {r:.2f}" for n, p, r, at64 in targets if at64]
out.append("")
out.append("Ahead of every peer at every size: " + ("yes." if not behind else "no, behind on " + ", ".join(behind) + ".") +
           " vips at 64 MP: " + ", ".join(vips64) + ".")
open(env["SECTION"], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
  place_section "$2" "$work/scale.md" "## Scale" "## Batch" "## Notes"
}

# --- main -------------------------------------------------------------------

install_missing
find_vorlane
work=$(mktemp -d /tmp/vorlane-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

say "building the corpus in $work/corpus"
build_corpus "$work/corpus"
mkdir -p "$work/scratch"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
describe_machine() {
  machine="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB, load average $load_before before and $(cut -d' ' -f1-3 /proc/loadavg) after"
}
versions="$(/usr/bin/convert -version | head -n 1 | cut -d' ' -f2-3); GraphicsMagick $(/usr/bin/gm version | head -n 1 | cut -d' ' -f2); $(/usr/bin/vips --version); libjpeg-turbo $(dpkg-query -W -f='${Version}' libjpeg-turbo-progs); netpbm $(dpkg-query -W -f='${Version}' netpbm)"
mkdir -p "$(dirname "$out")"

if [[ -z "$only" || "$only" == files ]]; then
  samples="$work/samples.tsv"
  : >"$samples"
  for ((run = 1; run <= runs; run++)); do
    say "run $run of $runs"
    for entry in "${corpus_files[@]}"; do
      name=${entry%%|*}
      suffix=${name##*.}
      read -r width height < <(/usr/bin/identify -ping -format '%w %h\n' "$work/corpus/${name}[0]")
      source_quality=$(jpeg_quality "$work/corpus/$name")
      for tool_entry in "${tools[@]}"; do
        IFS='|' read -r tool function formats <<<"$tool_entry"
        [[ " $formats " == *" $suffix "* ]] || continue
        measure "$run" "$name" "$tool" "$function" "$work/scratch" >>"$samples"
      done
    done
    width=64 height=36 suffix=jpg
    measure "$run" baseline.jpg vorlane-trim run_vorlane "$work/scratch" >>"$samples"
  done

  corpus_table="$work/corpus.tsv"
  for entry in "${corpus_files[@]}"; do
    name=${entry%%|*}
    read -r width height < <(/usr/bin/identify -ping -format '%w %h\n' "$work/corpus/${name}[0]")
    what=${entry#*|}
    [[ $name != *.jpg ]] || what+="; quality Q = $(jpeg_quality "$work/corpus/$name")"
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$what" "$width" "$height" \
      "$(stat -c %s "$work/corpus/$name")" "$(floor_command "${name##*.}")" >>"$corpus_table"
  done
  describe_machine
  write_report "$samples" "$corpus_table" "$out"
fi

if [[ -z "$only" || "$only" == scale ]]; then
  say "building the scale series in $work/corpus"
  build_scale_corpus "$work/corpus"
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  run_scale "$work/scale.tsv"
  describe_machine
  write_scale_report "$work/scale.tsv" "$out"
fi

if [[ -z "$only" || "$only" == batch ]]; then
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  run_batch "$work/batch.tsv"
  describe_machine
  write_batch_report "$work/batch.tsv" "$out"
fi
say "wrote $out"
