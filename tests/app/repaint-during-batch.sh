#!/usr/bin/env bash
# A window that covered the dialog during a batch leaves no picture behind
# it: on a virtual X display, the real program trims a batch of large
# pictures; meanwhile another X client's window is shown over the dialog
# and closed again, and the dialog must look as it did before, while the
# batch still runs.
#
#   tests/app/repaint-during-batch.sh build/app/vorlane
set -euo pipefail

if [[ -z ${DISPLAY:-} ]]; then
  exec timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

vorlane=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "repaint-during-batch.sh: $*" >&2
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Sixteen pictures that take a while to trim.
convert -size 2500x2500 plasma:fractal -depth 8 "$work/picture.png"
files=()
for number in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16; do
  cp "$work/picture.png" "$work/$number.png"
  files+=("$work/$number.png")
done

QT_QPA_PLATFORM=xcb "$vorlane" "${files[@]}" 2>/dev/null &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Vorlane ' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
grab() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$1"; }

# A top margin of 1, then the trim button.
xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT * 30 / 100)) click 1
xdotool type 1
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4)) click 1
wait_for 60 bash -c "! cmp -s '$work/picture.png' '${files[0]}'" || fail "the batch did not start"
grab "$work/busy.png"

convert -size $((WIDTH + 40))x$((HEIGHT + 40)) xc:red "$work/cover.png"
display -title cover -geometry +$((X - 20))+$((Y - 20)) "$work/cover.png" &
cover=$!
pids+=("$cover")
xdotool search --sync --onlyvisible --name '^cover$' >/dev/null
sleep 0.5
kill "$cover"
wait "$cover" 2>/dev/null || true

# Compares the dialog below its status line (which names each file in turn)
# with the busy picture.
same_as_busy() {
  grab "$work/now.png"
  /usr/bin/python3 - "$work/busy.png" "$work/now.png" <<'EOF'
import sys
from PIL import Image
busy, now = (Image.open(path).convert("RGB") for path in sys.argv[1:3])
width, height = busy.size
box = (0, height // 5, width, height)
sys.exit(0 if busy.crop(box).tobytes() == now.crop(box).tobytes() else 1)
EOF
}
wait_for 20 same_as_busy || fail "the dialog still shows the covering window's picture"
waiting=0
for file in "${files[@]}"; do cmp -s "$work/picture.png" "$file" && waiting=$((waiting + 1)); done
((waiting > 0)) || fail "the batch ended before the check: make the pictures larger"
echo "repaint-during-batch.sh: repainted while the batch ran ($waiting of ${#files[@]} files still to trim)"
