#!/usr/bin/env bash
# Tries the Debian package that make deb built on this machine: lintian
# must find nothing to report (no error, no warning), then the script
# installs it with apt-get (which fetches what it depends on, waiting for
# another apt or dpkg to let go of the lock), checks what dpkg -L lists and
# that the installed programs run, in Chinese and in English, then removes
# it again. Needs root, or sudo.
#
#   make deb && scripts/check-deb.sh [vorlane_<version>_<arch>.deb]
#
# A vorlane package that is installed already is left alone: the script
# stops rather than remove it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -gt 0 ]]; then
  deb=$(realpath "$1")
else
  debs=("$root"/vorlane_*.deb)
  deb=${debs[-1]}
fi
if [[ ! -f "$deb" ]]; then
  echo "check-deb.sh: no package; run make deb first" >&2
  exit 1
fi
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg may hold the lock for a while (an upgrade, another
# build): wait for it, up to 15 minutes, rather than fail at once.
apt_get=(apt-get -o DPkg::Lock::Timeout=900)

echo "check-deb.sh: lintian $(basename "$deb")"
if ! lintian --fail-on error,warning --display-level '>=warning' "$deb"; then
  echo "check-deb.sh: lintian found errors or warnings" >&2
  exit 1
fi

if dpkg-query -W -f='${Status}' vorlane 2>/dev/null | grep -q "install ok installed"; then
  echo "check-deb.sh: vorlane is installed already; remove it first (apt-get remove vorlane)" >&2
  exit 1
fi

failures=0
fail() {
  echo "check-deb.sh: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
remove() {
  "${sudo[@]}" "${apt_get[@]}" remove -y -qq --purge vorlane >/dev/null || true
  rm -rf "$work"
}
trap remove EXIT

echo "check-deb.sh: installing $(basename "$deb")"
"${sudo[@]}" "${apt_get[@]}" install -y -qq --no-install-recommends "$deb" >/dev/null

installed=$(dpkg -L vorlane)
for file in /usr/bin/vorlane /usr/bin/vorlane-trim /usr/share/applications/vorlane.desktop \
  /usr/share/icons/hicolor/16x16/apps/vorlane.png /usr/share/icons/hicolor/32x32/apps/vorlane.png \
  /usr/share/icons/hicolor/48x48/apps/vorlane.png /usr/share/icons/hicolor/scalable/apps/vorlane.svg \
  /usr/share/doc/vorlane/README.md /usr/share/doc/vorlane/copyright /usr/share/doc/vorlane/changelog.gz \
  /usr/share/man/man1/vorlane.1.gz /usr/share/man/man1/vorlane-trim.1.gz \
  /usr/share/metainfo/io.github.vorlane.vorlane.metainfo.xml /usr/share/locale/en/LC_MESSAGES/vorlane.mo; do
  grep -qx "$file" <<<"$installed" || fail "dpkg -L does not list $file"
  [[ -f "$file" ]] || fail "$file is not installed"
done

version="Vorlane v$(dpkg-deb -f "$deb" Version)"
for program in vorlane vorlane-trim; do
  [[ $(/usr/bin/$program --version) == "$version" ]] || fail "$program --version does not say $version"
done
cp "$root/app/icons/vorlane-48.png" "$work/icon.png"
/usr/bin/vorlane-trim --quiet --top 8 "$work/icon.png" || fail "vorlane-trim could not trim a PNG"
# The installed catalogue: margins that leave no pixels, told in each language.
for case in "C.UTF-8:裁剪区域设置不正确。" "en_US.UTF-8:The crop rectangle is wrong."; do
  message=$(env -u LC_MESSAGES LC_ALL="${case%%:*}" XDG_STATE_HOME="$work/state" \
    /usr/bin/vorlane-trim --top 100 "$work/icon.png" 2>&1 || true)
  [[ $message == *"${case#*:}"* ]] || fail "vorlane-trim under ${case%%:*} said '$message'"
done
set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/vorlane 2>&1 >/dev/null)
status=$?
set -e
[[ $status -eq 1 && $message == *vorlane-trim* ]] || fail "vorlane without a desktop: status $status, '$message'"

remove
trap - EXIT
dpkg-query -W -f='${Status}' vorlane 2>/dev/null | grep -q "install ok installed" && fail "vorlane is still installed"
[[ ! -e /usr/bin/vorlane ]] || fail "/usr/bin/vorlane is still there after the removal"

if [[ $failures -gt 0 ]]; then
  echo "check-deb.sh: $failures problems" >&2
  exit 1
fi
echo "check-deb.sh: installed, listed, ran and removed $(basename "$deb")"
