#!/usr/bin/env bash
# Brings po/en.po up to the texts of the sources: a new text gets an entry
# with an empty translation to fill in, a text no longer used is kept as an
# obsolete entry (#~). Then translate the new entries and run the test
# po_catalogue_complete (CONTRIBUTING.md, "Texts").
#
#   po/update-catalogue.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/po/extract-texts.sh" "$work/vorlane.pot" 2>/dev/null
msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-location --no-wrap \
  "$root/po/en.po" "$work/vorlane.pot"
# The template's date would change the file on every run.
sed -i '/^"POT-Creation-Date: /d' "$root/po/en.po"
msgattrib --untranslated --no-obsolete --no-wrap "$root/po/en.po" | sed -n 's/^msgid "\(..*\)"$/untranslated: \1/p'
