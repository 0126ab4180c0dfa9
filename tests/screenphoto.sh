#!/usr/bin/env bash
# A dot picture of a photo in the real editor under Xvfb and a window manager, as a user makes
# one: a generated 720 x 477 photo chosen through File -> 画像から作成…, taken at the size the
# dialog offers (64 cells wide) in the palette's colours, saved and written as a page; headless
# Chromium, opening the page from disk, must show every cell in the colour of the saved picture.
# The screenshots of the dialog and of the picture are left in $KVQ_SCREENSHOT_OUT when it is set.
set -euo pipefail
editor="$1"
browsercheck="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
need_tools screenphoto xvfb-run import convert xdotool openbox chromium
export KVQ_TEST_LIB="$here/lib.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$editor" "$work/kvq-editor"
cp "$here/../def.pal" "$work/def.pal"
# A landscape a camera could have taken: sky, sun, hills and grass, blurred as a lens blurs.
convert -size 720x477 gradient:'#4682dc-#dcebf5' \
    \( -size 720x200 gradient:'#6e9a5a-#2f5a22' \) -geometry +0+277 -composite \
    -fill '#5f7f9a' -draw 'ellipse 180,300 260,60 180,360' \
    -fill '#fff0be' -draw 'circle 520,120 520,160' \
    -fill '#3c6e28' -draw 'ellipse 600,330 220,50 180,360' \
    -attenuate 0.4 +noise Gaussian -blur 0x1.2 -quality 90 "$work/photo.jpg"

cat >"$work/session.sh" <<'EOS'
#!/usr/bin/env bash
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
start_window_manager
cd "$work"
env -u QT_QPA_PLATFORM "$work/kvq-editor" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for_window "KVQ EDITOR" || { echo "screenphoto: the editor showed no window"; exit 1; }
sleep 1
# File -> 画像から作成…, the seventh entry; the file dialog takes the photo's path.
xdotool key alt+f sleep 0.4
for _ in 1 2 3 4 5 6; do xdotool key Down sleep 0.1; done
xdotool key Return
sleep 1.5
xdotool type --delay 20 "$work/photo.jpg"
sleep 0.3
xdotool key Return
wait_for_window "画像から作成" || { echo "screenphoto: 画像から作成 showed no dialog"; exit 1; }
sleep 1.5
import -window root "$work/image-dialog.png"
xdotool key Return
sleep 1
import -window root "$work/photo-picture.png"
# Save (KVQ Format) and HTML出力, each into the file it proposes beside the program.
xdotool key alt+f sleep 0.4 key Down sleep 0.1 key Return
sleep 1.5
xdotool key Return
for _ in $(seq 1 50); do
    [ -s "$work/new.kvq" ] && break
    sleep 0.1
done
xdotool key alt+f sleep 0.4
for _ in 1 2 3 4; do xdotool key Down sleep 0.1; done
xdotool key Return
sleep 1.5
xdotool key Return
for _ in $(seq 1 50); do
    [ -s "$work/new.html" ] && break
    sleep 0.1
done
sleep 0.3
EOS
chmod +x "$work/session.sh"
status=0
XDG_DATA_HOME="$work/data" xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" \
    "$work/session.sh" "$work" || status=$?
if [ -n "${KVQ_SCREENSHOT_OUT:-}" ]; then
    cp "$work"/image-dialog.png "$work"/photo-picture.png "$KVQ_SCREENSHOT_OUT" 2>/dev/null || true
fi
[ "$status" -eq 0 ] || exit "$status"
for made in new.kvq new.html; do
    [ -s "$work/$made" ] || { echo "screenphoto: the editor wrote no $made"; exit 1; }
done
# 64 cells wide, the photo's aspect kept: 64 x 42.
if [ "$(od -An -tu1 -j3 -N2 "$work/new.kvq" | tr -s ' ')" != " 64 42" ]; then
    echo "screenphoto: the picture is not 64 x 42"
    exit 1
fi
url="$("$browsercheck" corpus "$work/new.html" Shift_JIS "$work/shown.html")"
chromium_shows() {
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --user-data-dir="$work/chromium" --window-size=1400,1000 "$@" 2>>"$work/browser.log"
}
chromium_shows --screenshot="$work/page.png" "$url" >/dev/null
chromium_shows --dump-dom "$url" >"$work/page.dom"
if ! "$browsercheck" cells "$work/new.kvq" "$work/page.dom" "$work/page.png"; then
    echo "screenphoto: Chromium does not show the picture's cells"
    exit 1
fi
echo "screenphoto: the photo's dot picture shows in Chromium cell by cell"
