#!/usr/bin/env bash
# The compiled translation kept in ui/ is what Qt's translation compiler makes of its source.
#   translation.sh SOURCE LRELEASE
set -euo pipefail
source="$1"
. "$source/tests/lib.sh"
need_tools translation "$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$2" -silent "$source/ui/app/qt_ja.ts" -qm "$work/qt_ja.qm"
if ! cmp -s "$work/qt_ja.qm" "$source/ui/app/qt_ja.qm"; then
    echo "translation: ui/app/qt_ja.qm is not compiled from ui/app/qt_ja.ts; run $2 ui/app/qt_ja.ts"
    exit 1
fi
echo "translation: ui/app/qt_ja.qm is compiled from ui/app/qt_ja.ts"
