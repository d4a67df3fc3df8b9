#!/usr/bin/env bash
# Trims the same photographs with vorlane-trim and with the tools people use
# instead (ImageMagick, GraphicsMagick, vips), next to the codec floor (a
# plain decode and encode of each format with no crop), and writes the table
# to docs/benchmarks.md.
#
#   bench/peers.sh [--runs N] [--vorlane PATH] [--out FILE]
#
# --runs N        how many times every tool trims every file (default 5)
# --vorlane PATH  the vorlane-trim to measure (default build/cli/vorlane-trim,
#                 built with `make build` when it is missing)
# --out FILE      where the table goes (default docs/benchmarks.md)
#
# It installs the peers and the photographs from Debian when they are
# missing. Each measurement trims top 10, bottom 20, left 5 and right 15
# pixels in place on a fresh copy of the file; the table shows the median
# wall time of the whole process, its ratio to vorlane-trim's, the peak
# resident set (/usr/bin/time) and the size and kind of the output.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
vorlane=""
out="$root/docs/benchmarks.md"

# The margins, as every tool is asked to cut them.
top=10 bottom=20 left=5 right=15
# The JPEG quality vorlane-trim writes; the peers are measured at their own
# defaults and once more at this quality.
our_jpeg_quality=90

while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --vorlane) vorlane=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "peers.sh: unknown argument '$1' (try --help)" >&2; exit 64 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: --runs needs a positive number" >&2; exit 64; }

say() { echo "peers.sh: $*" >&2; }

# --- the peers and the photographs ------------------------------------------

# Each command is looked for where its Debian package puts it: another
# `convert` earlier on PATH is not ImageMagick's.
declare -A package_of=(
  [/usr/bin/mogrify]=imagemagick
  [/usr/bin/convert]=imagemagick
  [/usr/bin/identify]=imagemagick
  [/usr/bin/gm]=graphicsmagick
  [/usr/bin/vips]=libvips-tools
  [/usr/bin/djpeg]=libjpeg-turbo-progs
  [/usr/bin/cjpeg]=libjpeg-turbo-progs
  [/usr/bin/pngtopnm]=netpbm
  [/usr/bin/time]=time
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
  "png-rgb-4mp.png|2667×1500 24-bit RGB PNG, the 17.9 MP photograph scaled down"
  "png-palette-1920x1080.png|1920×1080 palette PNG, the 17.9 MP photograph scaled and quantised to 256 colours"
  "gif-1920x1080.gif|1920×1080 GIF, the same 256-colour image"
  "bmp-24bit-2.5mp.bmp|1920×1280 24-bit BMP, the 2.5 MP photograph"
  "bmp-8bit-1920x1080.bmp|1920×1080 8-bit uncompressed BMP, the same 256-colour image"
)

build_corpus() {
  local dir=$1
  mkdir -p "$dir"
  local big="$backgrounds/abstract/Elephants_5640x3172.jpg" mid="$backgrounds/nature/Storm.jpg"
  cp "$big" "$dir/jpeg-17.9mp-progressive.jpg"
  cp "$mid" "$dir/jpeg-2.5mp.jpg"
  "$convert" "$big" -strip -resize '2667x1500!' PNG24:"$dir/png-rgb-4mp.png"
  "$convert" "$big" -strip -resize '1920x1080!' -colors 256 PNG8:"$dir/png-palette-1920x1080.png"
  "$convert" "$dir/png-palette-1920x1080.png" -strip "$dir/gif-1920x1080.gif"
  "$convert" "$mid" -strip -type TrueColor BMP3:"$dir/bmp-24bit-2.5mp.bmp"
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
run_imagemagick_q() { /usr/bin/mogrify -quality "$our_jpeg_quality" -crop "$(crop_geometry)" +repage "$file"; }
run_graphicsmagick() { /usr/bin/gm mogrify -crop "$(crop_geometry)" +repage "$file"; }
run_graphicsmagick_q() {
  /usr/bin/gm mogrify -quality "$our_jpeg_quality" -crop "$(crop_geometry)" +repage "$file"
}
vips_crop_to() {
  /usr/bin/vips crop "$file" "$1" "$left" "$top" \
    "$((width - left - right))" "$((height - top - bottom))"
}
run_vips() { vips_crop_to "$file.vips.$suffix" && mv -f "$file.vips.$suffix" "$file"; }
run_vips_q() { vips_crop_to "${file}.vips.${suffix}[Q=$our_jpeg_quality]" && mv -f "$file.vips.$suffix" "$file"; }
# The codec floor: decode and encode again, no crop.
run_floor() {
  case "$suffix" in
    jpg) /usr/bin/djpeg "$file" | /usr/bin/cjpeg -quality "$our_jpeg_quality" >"$file.floor" ;;
    png) /usr/bin/pngtopnm "$file" | /usr/bin/pnmtopng >"$file.floor" 2>/dev/null ;;
    gif) /usr/bin/giftopnm "$file" | /usr/bin/pamtogif >"$file.floor" 2>/dev/null ;;
    bmp) /usr/bin/bmptopnm "$file" 2>/dev/null | /usr/bin/ppmtobmp >"$file.floor" 2>/dev/null ;;
  esac && mv -f "$file.floor" "$file"
}
export -f crop_geometry vips_crop_to run_vorlane run_imagemagick run_imagemagick_q run_graphicsmagick \
  run_graphicsmagick_q run_vips run_vips_q run_floor

# tool name | function | formats it runs on
tools=(
  "vorlane-trim|run_vorlane|jpg png gif bmp"
  "ImageMagick|run_imagemagick|jpg png gif bmp"
  "ImageMagick -quality $our_jpeg_quality|run_imagemagick_q|jpg"
  "GraphicsMagick|run_graphicsmagick|jpg png gif bmp"
  "GraphicsMagick -quality $our_jpeg_quality|run_graphicsmagick_q|jpg"
  "vips|run_vips|jpg png gif bmp"
  "vips [Q=$our_jpeg_quality]|run_vips_q|jpg"
  "codec floor|run_floor|jpg png gif bmp"
)

floor_command() {
  case "$1" in
    jpg) echo "djpeg | cjpeg -quality $our_jpeg_quality" ;;
    png) echo "pngtopnm | pnmtopng" ;;
    gif) echo "giftopnm | pamtogif" ;;
    bmp) echo "bmptopnm | ppmtobmp" ;;
  esac
}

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
    left=$left right=$right our_jpeg_quality=$our_jpeg_quality \
    /usr/bin/time -f '%M' -o "$scratch.rss" bash -c "$function" >"$scratch.log" 2>&1 || status=$?
  after=$EPOCHREALTIME
  local rss bytes dims kind
  rss=$(tail -n 1 "$scratch.rss")
  bytes=$(stat -c %s "$file")
  dims=$(/usr/bin/identify -ping -format '%wx%h' "${file}[0]" 2>/dev/null || echo "?")
  kind=$(/usr/bin/file -b "$file" | tr '\t' ' ')
  [[ $status -eq 0 ]] || kind="failed: $(head -c 200 "$scratch.log" | tr '\t\n' '  ')"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$name" "$tool" \
    "$(micros_to_seconds $((${after/./} - ${before/./})))" "$rss" "$bytes" "$status" "$dims" "$kind"
}

# --- the report -------------------------------------------------------------

# Writes the markdown table from the samples. A "## Notes" section already in
# the output file is kept as it is, below the new table.
write_report() {
  SAMPLES=$1 CORPUS=$2 OUT=$3 RUNS=$runs MARGINS="$top $bottom $left $right" QUALITY=$our_jpeg_quality \
    MACHINE=$machine VERSIONS=$versions python3 - <<'PY'
import collections, datetime, os, re, statistics

env = os.environ
top, bottom, left, right = (int(v) for v in env["MARGINS"].split())
quality = env["QUALITY"]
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
        return "GIF"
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
           f"For JPEG the peers run a second time at vorlane-trim's quality ({quality}). "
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
out.append("vorlane-trim faster than every peer at their defaults and at our JPEG quality; at least 2.5× as "
           "fast as ImageMagick; within 1.2× of the codec floor; output no larger than ImageMagick's for "
           "PNG, GIF and BMP; peak memory at most three times the decoded 32-bit image.")
out.append("")
out.append("| file | faster than every peer | at quality " + quality + " | ≥ 2.5× ImageMagick | ≤ 1.2× codec floor | size ≤ ImageMagick | memory ≤ 3× decoded |")
out.append("|---|---|---|---|---|---|---|")
peers_default = ["ImageMagick", "GraphicsMagick", "vips"]
peers_quality = [t for t in tool_order if t not in (vorlane, floor) and t not in peers_default]
for c in corpus:
    name = c["name"]
    ours = summary(name, vorlane)
    if ours is None:
        continue
    row = [name]
    def against(peers):
        found = [(summary(name, p), p) for p in peers]
        found = [(s, p) for s, p in found if s is not None and not s["failed"]]
        if not found:
            return "–"
        fastest, who = min(found, key=lambda item: item[0]["wall"])
        return yes_no(ours["wall"] < fastest["wall"], f"{fastest['wall'] / ours['wall']:.2f}× {who}")
    row.append(against(peers_default))
    row.append(against(peers_quality) if name.endswith(".jpg") else "–")
    im = summary(name, "ImageMagick")
    row.append(yes_no(im["wall"] / ours["wall"] >= 2.5, f"{im['wall'] / ours['wall']:.2f}×") if im else "–")
    fl = summary(name, floor)
    row.append(yes_no(ours["wall"] / fl["wall"] <= 1.2, f"{ours['wall'] / fl['wall']:.2f}× the floor") if fl else "–")
    if name.endswith(".jpg") or im is None:
        row.append("–")
    else:
        difference = ours["size"] - im["size"]
        row.append(yes_no(difference <= 0, f"{ours['size'] / im['size']:.3f}×, {difference:+,} B"))
    decoded = c["width"] * c["height"] * 4 / 2**20
    row.append(yes_no(ours["rss"] <= 3 * decoded, f"{ours['rss'] / decoded:.3f}×, {mib(ours['rss'])} MiB"))
    if ours["failed"]:
        row[0] += " (vorlane-trim failed)"
    out.append("| " + " | ".join(row) + " |")

notes = ""
if os.path.exists(env["OUT"]):
    previous = "\n" + open(env["OUT"], encoding="utf-8").read()
    at = previous.find("\n## Notes")
    if at >= 0:
        notes = previous[at + 1:]
text = "\n".join(out) + "\n"
if notes:
    text += "\n" + notes
open(env["OUT"], "w", encoding="utf-8").write(text)
print(text)
PY
}

# --- main -------------------------------------------------------------------

install_missing
find_vorlane
work=$(mktemp -d /tmp/vorlane-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT

say "building the corpus in $work/corpus"
build_corpus "$work/corpus"
mkdir -p "$work/scratch"

samples="$work/samples.tsv"
: >"$samples"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= runs; run++)); do
  say "run $run of $runs"
  for entry in "${corpus_files[@]}"; do
    name=${entry%%|*}
    suffix=${name##*.}
    read -r width height < <(/usr/bin/identify -ping -format '%w %h\n' "$work/corpus/${name}[0]")
    for tool_entry in "${tools[@]}"; do
      IFS='|' read -r tool function formats <<<"$tool_entry"
      [[ " $formats " == *" $suffix "* ]] || continue
      measure "$run" "$name" "$tool" "$function" "$work/scratch" >>"$samples"
    done
  done
done

corpus_table="$work/corpus.tsv"
for entry in "${corpus_files[@]}"; do
  name=${entry%%|*}
  read -r width height < <(/usr/bin/identify -ping -format '%w %h\n' "$work/corpus/${name}[0]")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "${entry#*|}" "$width" "$height" \
    "$(stat -c %s "$work/corpus/$name")" "$(floor_command "${name##*.}")" >>"$corpus_table"
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
machine="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB, load average $load_before before and $load_after after"
versions="$(/usr/bin/convert -version | head -n 1 | cut -d' ' -f2-3); GraphicsMagick $(/usr/bin/gm version | head -n 1 | cut -d' ' -f2); $(/usr/bin/vips --version); libjpeg-turbo $(dpkg-query -W -f='${Version}' libjpeg-turbo-progs); netpbm $(dpkg-query -W -f='${Version}' netpbm)"

mkdir -p "$(dirname "$out")"
write_report "$samples" "$corpus_table" "$out"
say "wrote $out"
