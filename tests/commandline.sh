#!/usr/bin/env bash
# The editor's and the converter's command lines: help and version print and end, without a
# window system as well; a wrong command line prints the usage to stderr and ends with 2; every
# line of help is Japanese; names that are not UTF-8 are kept byte for byte and shown readably.
#   commandline.sh EDITOR CONVERTER VERSION
set -uo pipefail
editor="$1"
convert="$(realpath "$2")"
version="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# expect NAME STATUS STREAM TEXT ARGS...: the run ends with STATUS and STREAM (out or err) holds
# TEXT; the other stream holds nothing but Qt's notes.
expect() {
    local name="$1" status="$2" stream="$3" text="$4"
    shift 4
    local got=0
    "$@" >"$work/out" 2>"$work/err" || got=$?
    local other=err why=""
    [ "$stream" = out ] || other=out
    if [ "$got" -ne "$status" ]; then
        why="ended with $got, not $status"
    elif ! grep -qF -- "$text" "$work/$stream"; then
        why="std$stream lacks '$text'"
    elif grep -qvE '^(QStandardPaths|qt\.)' "$work/$other"; then
        why="std$other is not empty"
    fi
    if [ -z "$why" ]; then
        echo "ok   $name"
        return
    fi
    echo "FAIL $name: $why"
    sed 's/^/  | /' "$work/out" "$work/err"
    failed=1
}

export QT_QPA_PLATFORM=offscreen
expect "--help" 0 out "[ファイル]" "$editor" --help
expect "-h" 0 out "--version" "$editor" -h
expect "--version" 0 out "kvq-editor $version" "$editor" --version
expect "--version without a window system" 0 out "kvq-editor $version" \
    env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$editor" --version
expect "--help after Qt's own option" 0 out "[ファイル]" "$editor" -platform offscreen --help
expect "unknown option" 2 err "[ファイル]" "$editor" --no-such-option
expect "unknown option named" 2 err "知らないオプション --no-such-option です。" \
    "$editor" --no-such-option
expect "value given to a flag" 2 err "--help は値をとりません。" "$editor" --help=yes
expect "two files" 2 err "[ファイル]" "$editor" a.kvq b.kvq
nodisplay=(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)
expect "unknown option without a window system" 2 err "[ファイル]" "${nodisplay[@]}" "$editor" --bogus
expect "two files without a window system" 2 err "[ファイル]" "${nodisplay[@]}" "$editor" a.kvq b.kvq
# Without a display the editor says so in one line and ends with 1, not with Qt's abort.
expect "no display" 1 err "画面が見つからない" "${nodisplay[@]}" "$editor"
expect "no display, with a file" 1 err "画面が見つからない" "${nodisplay[@]}" "$editor" a.kvq
expect "no display, X asked for" 1 err "画面が見つからない" \
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$editor"
if [ "$("${nodisplay[@]}" "$editor" 2>&1 | wc -l)" != 1 ]; then
    echo "FAIL no display prints more than one line"; failed=1
fi
if [ "$(QT_QPA_PLATFORM=offscreen "$editor" --version 2>/dev/null)" != "kvq-editor $version" ]; then
    echo "FAIL --version prints more than one line"; failed=1
fi

# Every line of help that holds words holds Japanese: none of Qt's English lines.
export LC_ALL=C.UTF-8
for program in "$editor" "$convert"; do
    english="$("$program" --help | grep -vP '[\x{3000}-\x{9FFF}\x{FF00}-\x{FFEF}]' | grep -v '^$')"
    if [ -n "$english" ]; then
        echo "FAIL $(basename "$program") --help has lines without Japanese:"
        printf '%s\n' "$english" | sed 's/^/  | /'
        failed=1
    else
        echo "ok   $(basename "$program") --help is Japanese"
    fi
    # GNU wc counts the columns a line takes, two for each wide character.
    if [ "$("$program" --help | wc -L)" -gt 80 ]; then
        echo "FAIL $(basename "$program") --help has lines wider than 80 columns"; failed=1
    fi
done

# The converter: names that are not UTF-8 (the Shift_JIS bytes of "絵") are written by their
# bytes and shown decoded; control characters in a name are shown escaped.
cp "$(dirname "$0")/data/roundtrip.kvq" "$work/a.kvq"
sjis=$'\x8a\x47'
in_work() { (cd "$work" && "$@"); }
# converts NAME CHECK ARGS...: the converter ends with 0, says nothing, and the test CHECK holds.
converts() {
    local name="$1" check="$2"
    shift 2
    local got=0
    in_work "$convert" "$@" >"$work/out" 2>"$work/err" || got=$?
    if [ "$got" -eq 0 ] && [ ! -s "$work/err" ] && eval "$check"; then
        echo "ok   $name"
        return
    fi
    echo "FAIL $name: ended with $got"
    sed 's/^/  | /' "$work/err"
    failed=1
}
converts "output of a Shift_JIS name" '[ -f "$work/$sjis.html" ]' a.kvq -o "$sjis.html"
converts "folder of a Shift_JIS name" 'cmp -s "$work/a.kvq" "$work/$sjis/a.kvq"' \
    --kvq a.kvq -o "$sjis/"
cp "$work/a.kvq" "$work/$sjis.kvq"
converts "beside a Shift_JIS input" '[ -f "$work/$sjis.txt" ]' --fragment "$sjis.kvq"
expect "missing input of a Shift_JIS name" 1 err "「絵絵.kvq」を読み込めませんでした。" \
    in_work "$convert" "$sjis$sjis.kvq"
expect "control characters in a name" 1 err "「\x1B[31mred\n.kvq」" \
    in_work "$convert" $'\e[31mred\n.kvq'
if grep -q $'\e' "$work/err"; then
    echo "FAIL an escape character reached the terminal"; failed=1
fi
exit "$failed"
