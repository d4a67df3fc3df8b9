#!/usr/bin/env bash
# Writes the template of the programs' texts (a .pot file) to $1: every
# text of the sources passed through Translated, TranslatedWith or
# TranslatableText (Base/Translation.h, posix/MessageCatalogue.h).
#
#   po/extract-texts.sh /tmp/vorlane.pot
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
output=$1
cd "$root"
find app cli Common platform -type f \( -name '*.cpp' -o -name '*.h' -o -name List \) | LC_ALL=C sort |
  xgettext --files-from=- --output="$output" --from-code=UTF-8 --language=C++ --no-location \
    --keyword= --keyword=Translated --keyword=TranslatedWith --keyword=TranslatableText \
    --package-name=vorlane --msgid-bugs-address="Vorlane maintainers" --no-wrap
