#!/usr/bin/env bash
# Reads the dialog's accessibility tree as a screen reader would: a private
# D-Bus session on a virtual X display, in which accessibility_tree.py
# starts the accessibility bus and the program.
#
#   tests/app/accessibility-tree.sh build/app/vorlane
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
run() {
  timeout 120 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 "$here/accessibility_tree.py" "$@"
}
# On a loaded machine the program has once failed to open the new virtual
# display; that is the machine's, not the dialog's, so a failed run is
# tried once more before the test fails.
run "$@" || {
  echo "accessibility-tree.sh: the first run failed; trying once more" >&2
  run "$@"
}
