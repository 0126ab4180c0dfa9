#!/usr/bin/env bash
# Installs the build into a prefix of its own and uses it as a desktop would: the desktop entry,
# the AppStream file and the file type pass their validators, a picture file is known by its
# name and by its first bytes and opens with the editor, and the installed editor, started with
# the desktop entry's command and a picture file, reads its palette from share/ and shows the
# picture (checked in a screenshot under Xvfb).
set -euo pipefail
build="$1"
checker="$2"
export KVQ_TEST_LIB="$(cd "$(dirname "$0")" && pwd)/lib.sh"
. "$KVQ_TEST_LIB"
need_tools install desktop-file-validate appstreamcli update-mime-database \
    update-desktop-database xdg-mime mimetype xvfb-run import xwininfo identify convert
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
share="$prefix/share"
id=io.github.kvqeditor.KvqEditor

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kvq-editor share/kvq-editor/def.pal share/kvq-editor/help/index.html \
    "share/applications/$id.desktop" "share/mime/packages/$id.xml" \
    "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/48x48/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png"; do
    [ -f "$prefix/$f" ] || { echo "install: $f was not installed"; exit 1; }
done
for size in 48 256; do
    got="$(identify -format '%wx%h' "$share/icons/hicolor/${size}x${size}/apps/$id.png")"
    [ "$got" = "${size}x${size}" ] || { echo "install: the ${size}x${size} icon is $got"; exit 1; }
done
[ ! -e "$prefix/bin/def.pal" ] || { echo "install: def.pal lies beside the program"; exit 1; }

# The installed converter reads images: a PNG converts.
[ -x "$prefix/bin/kvq-convert" ] || { echo "install: kvq-convert was not installed"; exit 1; }
convert -size 12x10 xc:red "$work/dots.png"
"$prefix/bin/kvq-convert" --quiet --kvq -o "$work/dots.kvq" "$work/dots.png"
[ "$(head -c 3 "$work/dots.kvq")" = "JQX" ] || { echo "install: the PNG did not convert"; exit 1; }

desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
update-mime-database "$share/mime"
update-desktop-database "$share/applications"

# A 16 x 16 picture in one colour, named as a picture file, and the same bytes without a name.
rgb='\x1e\x90\xc8' # 1E90C8
{
    printf 'JQX\x10\x10'
    for _ in $(seq 0 256); do printf "$rgb"; done # the background, then 256 cells
} >"$work/picture.kvq"
cp "$work/picture.kvq" "$work/picture"
query() { XDG_DATA_HOME="$share" XDG_DATA_DIRS="$share" xdg-mime query "$@"; }
for f in picture.kvq picture; do
    got="$(cd "$work" && query filetype "$f")"
    [ "$got" = image/x-kvq ] || { echo "install: $f is of type '$got'"; exit 1; }
done
got="$(query default image/x-kvq)"
[ "$got" = "$id.desktop" ] || { echo "install: picture files open with '$got'"; exit 1; }
echo "install: validators pass; picture files are image/x-kvq and open with $id.desktop"

# The installed palette, made unmistakable: its start-up colour (swatch 13) is C81E5A.
test_palette >"$share/kvq-editor/def.pal"

exec_line="$(sed -n 's/^Exec=//p' "$share/applications/$id.desktop")"
read -ra command <<<"${exec_line//%f/$work/picture.kvq}"
cat >"$work/session.sh" <<'EOS'
#!/usr/bin/env bash
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
checker="$2"
shift 2
# The test environment may ask Qt for its offscreen platform; this run needs the X server.
(cd "$work" && exec env -u QT_QPA_PLATFORM XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" "$@") & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for_window "KVQ EDITOR" || { echo "install: the installed editor showed no window"; exit 1; }
sleep 1
import -window root "$work/installed.png"
"$checker" start "$work/installed.png" 1E90C8 C81E5A >/dev/null
echo "install: the installed editor shows the picture with the installed palette"
EOS
chmod +x "$work/session.sh"
status=0
PATH="$prefix/bin:$PATH" xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$work/session.sh" "$work" "$checker" "${command[@]}" || status=$?
if [ -n "${KVQ_SCREENSHOT_OUT:-}" ]; then
    cp "$work/installed.png" "$KVQ_SCREENSHOT_OUT" 2>/dev/null || true
fi
exit "$status"
