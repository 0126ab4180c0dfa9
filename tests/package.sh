#!/usr/bin/env bash
# Makes the Debian package from the build with CPack, as script/package does, and checks its
# name and version, its declared and found dependencies and that it holds every installed file.
#   package.sh BUILD VERSION
set -euo pipefail
build="$1"
version="$2"
. "$(dirname "$0")/lib.sh"
need_tools package dpkg-deb dpkg-shlibdeps file
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb="$work/kvq-editor_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: no $(basename "$deb")"; ls "$work"; exit 1; }

failed=0
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kvq-editor ] || { echo "package: named $(field Package)"; failed=1; }
[ "$(field Version)" = "$version" ] || { echo "package: version $(field Version)"; failed=1; }
depends="$(field Depends)"
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
# Declared ones, then the libraries the program links, found by dpkg-shlibdeps.
for needed in libqt6widgets6 fonts-ipafont-gothic fonts-ipafont-mincho xdg-utils \
    libqt6core6 libqt6gui6 libspng0 libgif7 libjpeg62-turbo libimagequant0 libstdc++6 libc6; do
    grep -qxF "$needed" <<<"$names" || { echo "package: does not depend on $needed"; failed=1; }
done
dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
id=io.github.kvqeditor.KvqEditor
for f in bin/kvq-editor bin/kvq-convert \
    share/kvq-editor/def.pal share/kvq-editor/help/index.html \
    "share/applications/$id.desktop" "share/mime/packages/$id.xml" \
    "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/48x48/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png" \
    share/doc/kvq-editor/copyright; do
    grep -qx "./usr/$f" "$work/contents" || { echo "package: lacks /usr/$f"; failed=1; }
done
((failed)) || echo "package: $(basename "$deb") depends on: $depends"
exit "$failed"
