#!/usr/bin/env bash
# The exported page in headless Chromium at a few font sizes: the pitch of its marks across and
# down must be the page view's cell. Exits 77 (skipped) without Chromium.
set -euo pipefail
checker="$1"
. "$(dirname "$0")/lib.sh"
need_tools browser chromium
chromium="$(command -v chromium)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/browser.log"

status=0
for points in 10 12 20; do
    page="$work/page-$points.html"
    url="$("$checker" page "$points" "$page")"
    echo "browserpage: ${points} pt in Chromium"
    "$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --user-data-dir="$work/chromium" --window-size=800,400 \
        --screenshot="$work/page-$points-chromium.png" "$url" >/dev/null 2>>"$log"
    "$checker" compare "$points" "$work/page-$points-chromium.png" \
        "$work/pageview-$points-beside-chromium.png" || status=1
done
if [ -n "${KVQ_BROWSER_OUT:-}" ]; then
    mkdir -p "$KVQ_BROWSER_OUT" && cp "$work"/pageview-*.png "$KVQ_BROWSER_OUT" 2>/dev/null || true
fi
exit "$status"
