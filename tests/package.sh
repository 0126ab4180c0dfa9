#!/usr/bin/env bash
# Makes the Debian package from the build with CPack, as script/package does, and checks its
# name, its declared and found dependencies and that it holds every installed file.
set -euo pipefail
build="$1"
for tool in dpkg-deb dpkg-shlibdeps cpack; do
    if ! command -v "$tool" >/dev/null; then
        echo "package: $tool is not installed (script/setup installs dpkg-dev); skipped"
        exit 77
    fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb="$work/kvq-editor_1.2.0.1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: no $(basename "$deb")"; ls "$work"; exit 1; }

failed=0
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kvq-editor ] || { echo "package: named $(field Package)"; failed=1; }
[ "$(field Version)" = 1.2.0.1 ] || { echo "package: version $(field Version)"; failed=1; }
depends="$(field Depends)"
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
# Declared ones, then the libraries the program links, found by dpkg-shlibdeps.
for needed in libqt6widgets6 fonts-ipafont-gothic fonts-ipafont-mincho xdg-utils \
    libqt6core6 libqt6gui6 libspng0 libgif7 libjpeg62-turbo libstdc++6 libc6; do
    grep -qxF "$needed" <<<"$names" || { echo "package: does not depend on $needed"; failed=1; }
done
dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
id=io.github.kvqeditor.KvqEditor
for f in bin/kvq-editor bin/kvq-convert \
    share/kvq-editor/def.pal share/kvq-editor/help/index.html \
    "share/applications/$id.desktop" "share/mime/packages/$id.xml" \
    "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/48x48/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png"; do
    grep -qx "./usr/$f" "$work/contents" || { echo "package: lacks /usr/$f"; failed=1; }
done
((failed)) || echo "package: $(basename "$deb") depends on: $depends"
exit "$failed"
