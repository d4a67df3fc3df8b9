#!/usr/bin/env bash
# Trims a 72 MP baseline JPEG (quality 90, 4:2:0, no restart markers) on
# its coding grid and off it, with vorlane-trim, vips and jpegtran, and
# prints a Markdown table of the median wall times, their ratios and the
# peak resident sets.
#
#   bench/lossless.sh [--runs N] [--vorlane PATH]
#
# On the grid (top 16, left 32, bottom 20, right 15) vorlane-trim keeps the
# file's coefficients; off it (top 10, left 5) it codes the crop anew.
# vips always codes anew (at quality 90 here, as the source); jpegtran
# -crop is the lossless reference. Every tool works on a fresh copy of the
# file, in place (vips and jpegtran through a temporary file and mv).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
vorlane="$root/build/cli/vorlane-trim"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --vorlane) vorlane=$2; shift 2 ;;
    *) echo "lossless.sh: unknown argument '$1'" >&2; exit 64 ;;
  esac
done
[[ -x "$vorlane" ]] || { echo "lossless.sh: no $vorlane (make build)" >&2; exit 1; }
big=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
# What it needs, where its Debian package puts it; installed when missing,
# as bench/peers.sh does.
declare -A package_of=([/usr/bin/vips]=libvips-tools [/usr/bin/jpegtran]=libjpeg-turbo-progs
  [/usr/bin/time]=time [/usr/bin/bc]=bc ["$big"]=mate-backgrounds)
missing=()
for path in "${!package_of[@]}"; do [[ -e "$path" ]] || missing+=("${package_of[$path]}"); done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_file="$work/jpeg-72mp.jpg"
width=11314 height=6364
/usr/bin/vips thumbnail "$big" "$source_file[Q=90,strip,subsample-mode=on]" "$width" --height "$height" --size force

# name | top | bottom | left | right
margins=("on the grid|16|20|32|15" "off the grid|10|20|5|15")

vorlane_run() { "$vorlane" -t "$2" -b "$3" -l "$4" -r "$5" "$1" >/dev/null; }
vips_run() {
  /usr/bin/vips crop "$1" "$1.out.jpg[Q=90]" "$4" "$2" $((width - $4 - $5)) $((height - $2 - $3)) &&
    mv -f "$1.out.jpg" "$1"
}
jpegtran_run() {
  /usr/bin/jpegtran -crop "$((width - $4 - $5))x$((height - $2 - $3))+$4+$2" -copy all -optimize -outfile "$1.out" "$1" &&
    mv -f "$1.out" "$1"
}

# Median seconds and largest resident set (KiB) of runs trims.
measure() {
  local run=$1 top=$2 bottom=$3 left=$4 right=$5 i times=() peak=0 start end rss
  for ((i = 0; i < runs; i++)); do
    cp "$source_file" "$work/copy.jpg"
    sync
    start=$(date +%s.%N)
    rss=$(/usr/bin/time -f %M bash -c "$(declare -f "$run"); width=$width height=$height vorlane=$vorlane $run \"\$@\"" \
      _ "$work/copy.jpg" "$top" "$bottom" "$left" "$right" 2>&1 >/dev/null | tail -1)
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
    ((rss > peak)) && peak=$rss
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  echo "$median $peak"
}

echo "| margins | tool | time | peer / vorlane-trim | peak memory |"
echo "|---|---|---|---|---|"
for entry in "${margins[@]}"; do
  IFS='|' read -r name top bottom left right <<<"$entry"
  read -r ours ours_peak < <(measure vorlane_run "$top" "$bottom" "$left" "$right")
  printf '| %s | **vorlane-trim** | %.3f s | 1.00 | %d MiB |\n' "$name" "$ours" $((ours_peak / 1024))
  for tool in vips jpegtran; do
    read -r theirs peak < <(measure "${tool}_run" "$top" "$bottom" "$left" "$right")
    printf '| %s | %s | %.3f s | %.2f | %d MiB |\n' "$name" "$tool" "$theirs" "$(echo "$theirs / $ours" | bc -l)" \
      $((peak / 1024))
  done
done
