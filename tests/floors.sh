#!/usr/bin/env bash
# Checks that every #include runs down the house's floors: in ui/ common < canvas < tools, palette
# < commands < window < app; below ui/, the core never includes editing/ or ui/, and model/ and
# html/ never include files/ (the door and the table of formats sit above the page reader).
set -uo pipefail
root=${1:?usage: floors.sh SOURCE_DIR}
cd "$root" || exit 1

declare -A rank=([common]=0 [canvas]=1 [tools]=2 [palette]=2 [commands]=3 [window]=4 [app]=5)
fail=0
complain() { echo "floors: $1" >&2; fail=1; }

while IFS= read -r -d '' file; do
    floor=${file#ui/}; floor=${floor%%/*}
    [ -n "${rank[$floor]+x}" ] || { complain "$file: ui/$floor is not a floor"; continue; }
    while IFS= read -r target; do
        [ -n "${rank[$target]+x}" ] || { complain "$file includes ui/$target/, not a floor"; continue; }
        if [ "$target" != "$floor" ] && [ "${rank[$target]}" -ge "${rank[$floor]}" ]; then
            complain "$file (ui/$floor) includes ui/$target/, a floor not below it"
        fi
    done < <(sed -n 's@^#include "ui/\([a-z]*\)/.*@\1@p' "$file")
done < <(find ui -name '*.cpp' -print0 -o -name '*.h' -print0)

check_none() { # folder, forbidden include prefix
    local hits
    hits=$(grep -rln "^#include \"$2" "$1" --include='*.cpp' --include='*.h' 2>/dev/null)
    [ -z "$hits" ] || complain "$(echo "$hits" | tr '\n' ' ')include $2 from $1/"
}
for core in model files html cli imaging; do
    [ -d "$core" ] || continue
    check_none "$core" ui/
    check_none "$core" editing/
done
check_none model files/
check_none model html/
check_none html files/
check_none editing ui/

[ "$fail" = 0 ] && echo "floors: every include runs down the floors"
exit "$fail"
