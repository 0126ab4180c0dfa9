#!/usr/bin/env bash
# Writes the pages of a few pictures with the library, opens each from disk in headless Chromium
# as the desktop opener would, and checks the screenshot and the page text the browser made;
# Firefox, where installed, must show the same squares. Exits 77 (skipped) without Chromium.
set -euo pipefail
checker="$1"
. "$(dirname "$0")/lib.sh"
need_tools browser chromium
chromium="$(command -v chromium)"
firefox="$(command -v firefox-esr || true)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/browsers.log"

# Private profiles and home, so that nothing of the user's own browsers takes part; as root
# Chromium refuses to start without --no-sandbox.
# The window is the reader's desktop one, 1280 pixels wide, against which media queries count.
chromium_shows() {
    "$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --user-data-dir="$work/chromium" --window-size=1280,700 "$@" 2>>"$log"
}
# Firefox waits forever for a profile folder that does not exist yet.
firefox_shows() {
    rm -rf "$work/firefox"
    mkdir "$work/firefox"
    HOME="$work" timeout 30 "$firefox" --headless --no-remote --profile "$work/firefox" \
        --window-size=800,700 --screenshot "$1" "$2" >>"$log" 2>&1
}

status=0
# The export writes a file of the user's choice, the preview prev.htm: both endings are opened.
for entry in blocks:new.html distinct:prev.htm odd:prev.htm; do
    picture="${entry%%:*}"
    mkdir "$work/$picture"
    page="$work/$picture/${entry#*:}"
    url="$("$checker" page "$picture" "$page")"
    echo "browser: $picture in Chromium"
    chromium_shows --screenshot="$work/$picture-chromium.png" "$url" >/dev/null
    chromium_shows --dump-dom "$url" >"$work/$picture.dom"
    "$checker" shot "$picture" "$work/$picture-chromium.png" || status=1
    "$checker" text "$picture" "$work/$picture.dom" || status=1
    if [ -n "$firefox" ]; then
        echo "browser: $picture in Firefox"
        firefox_shows "$work/$picture-firefox.png" "$url" || status=1
        "$checker" shot "$picture" "$work/$picture-firefox.png" || status=1
    fi
done
# The reader's corpus pages written for what real pages do, each with the encoding the reader
# reads it in, and the round trip of the picture read from each: Chromium shows every cell in
# the colour the reader read.
corpus="$(dirname "$0")/data/handmade"
for entry in style-sheet:Shift_JIS holder-background:Shift_JIS text-first:UTF-8 \
    euc-jp-marks:EUC-JP spaces-in-rows:Shift_JIS button:Shift_JIS source-line-breaks:Shift_JIS \
    letter-spacing:Shift_JIS style-media:Shift_JIS legacy-colours:Shift_JIS \
    monospace-spaces:Shift_JIS; do
    name="${entry%%:*}"
    page="$corpus/$name.html"
    [ -f "$page" ] || page="$corpus/$name.txt"
    for kind in corpus roundtrip; do
        shown="$work/$name-$kind.html"
        if [ "$kind" = corpus ]; then
            url="$("$checker" corpus "$page" "${entry#*:}" "$shown")"
        else
            url="$("$checker" roundtrip "$corpus/$name.kvq" "$shown")"
        fi
        echo "browser: $name ($kind) in Chromium"
        chromium_shows --screenshot="$work/$name-$kind.png" "$url" >/dev/null
        chromium_shows --dump-dom "$url" >"$work/$name-$kind.dom"
        "$checker" cells "$corpus/$name.kvq" "$work/$name-$kind.dom" "$work/$name-$kind.png" ||
            status=1
    done
done
[ -n "$firefox" ] || echo "browser: firefox-esr is not installed; Chromium alone was checked"
if [ -n "${KVQ_BROWSER_OUT:-}" ]; then
    mkdir -p "$KVQ_BROWSER_OUT" && cp "$work"/*.png "$KVQ_BROWSER_OUT" 2>/dev/null || true
fi
if [ "$status" -ne 0 ]; then
    echo "browser: the browsers' messages:"
    grep -v -e dbus -e "unexpected operator" -e "^$" "$log" | tail -n 20 || true
fi
exit "$status"
