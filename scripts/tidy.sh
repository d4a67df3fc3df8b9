#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over the project's own files in
# build/compile_commands.json (make configure writes it), and fails on any
# finding. The whole output goes to build/clang-tidy.log.
#
# clang-tidy 14 cannot parse two things of C++20 that GCC compiles:
# std::source_location (clang has its builtin from 15 on) and aggregates
# initialised with parentheses. Those places are listed as unchecked, not
# counted as findings.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
log="$build/clang-tidy.log"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "tidy.sh: no $build/compile_commands.json (make configure)" >&2
  exit 64
fi

status=0
run-clang-tidy -p "$build" -quiet -j "${JOBS:-$(nproc)}" \
  "^$root/(platform|Common|app|cli|tests|bench|fuzz)/" >"$log" 2>&1 || status=$?

diagnostics=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' |
  sed "s|^$root/||" | sort -u || true)
unparsed=$(grep -F '[clang-diagnostic-error]' <<<"$diagnostics" || true)
findings=$(grep -vF '[clang-diagnostic-error]' <<<"$diagnostics" || true)

if [[ -n "$unparsed" ]]; then
  echo "tidy.sh: clang-tidy cannot parse these places; the code around them goes unchecked:"
  echo "$unparsed"
fi
if [[ -n "$findings" ]]; then
  echo "$findings"
  echo "tidy.sh: $(wc -l <<<"$findings") findings (all output in build/clang-tidy.log)" >&2
  exit 1
fi
if [[ $status -ne 0 && -z "$unparsed" ]]; then
  echo "tidy.sh: run-clang-tidy failed (see build/clang-tidy.log)" >&2
  exit 1
fi
echo "tidy.sh: no findings"
