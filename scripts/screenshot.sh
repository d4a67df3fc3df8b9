#!/usr/bin/env bash
# Photographs the real Vorlane dialog for the documentation: it runs the
# built executable on a virtual X display (xvfb-run), and the Qt back end
# grabs the window right after start (docs/vorlane-start.png) and after a
# file has been dropped on it (docs/vorlane-drop.png), then closes it. A
# second run opens five files named on the command line and presses the
# trim button; the window as it was painted while the last file was being
# trimmed is docs/vorlane-busy.png. The first two are taken once more under
# an English locale, as docs/vorlane-start-en.png and docs/vorlane-drop-en.png.
#
#   scripts/screenshot.sh            # uses build/app/vorlane
#   BUILD=build-qt scripts/screenshot.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
executable=$build/app/vorlane
if [ ! -x "$executable" ]; then
  echo "screenshot.sh: $executable is not built (make build)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dropped="$work/假日照片.png"
cp "$root/app/icons/vorlane-48.png" "$dropped"

mkdir -p "$root/docs"
rm -f "$root"/docs/vorlane-{start,drop}{,-en}.png "$root/docs/vorlane-busy.png"
LC_ALL=C.UTF-8 VORLANE_SCREENSHOT_DIR="$root/docs" VORLANE_SCREENSHOT_DROP="$dropped" \
  timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$executable"

mkdir "$work/en"
english_dropped="$work/holiday photo.png"
cp "$root/app/icons/vorlane-48.png" "$english_dropped"
LC_ALL=en_US.UTF-8 VORLANE_SCREENSHOT_DIR="$work/en" VORLANE_SCREENSHOT_DROP="$english_dropped" \
  timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$executable"
for shot in vorlane-start vorlane-drop; do
  [ -s "$work/en/$shot.png" ] && cp "$work/en/$shot.png" "$root/docs/$shot-en.png"
done

batch=()
for number in 1 2 3 4 5; do
  batch+=("$work/2026年夏天在海边拍的假日照片（未修剪的原图）第${number}张.png")
  cp "$root/app/icons/vorlane-48.png" "${batch[-1]}"
done
mkdir "$work/busy"
LC_ALL=C.UTF-8 VORLANE_SCREENSHOT_DIR="$work/busy" VORLANE_SCREENSHOT_TRIM=1 \
  timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" "$executable" "${batch[@]}"
[ -s "$work/busy/vorlane-busy.png" ] && cp "$work/busy/vorlane-busy.png" "$root/docs/"

for shot in vorlane-start.png vorlane-drop.png vorlane-busy.png vorlane-start-en.png vorlane-drop-en.png; do
  if [ ! -s "$root/docs/$shot" ]; then
    echo "screenshot.sh: docs/$shot was not written" >&2
    exit 1
  fi
  echo "docs/$shot"
done
