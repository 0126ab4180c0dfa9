#!/usr/bin/env bash
# The editor's command line: help and version print and end, without a window system as well;
# a wrong command line prints the usage to stderr and ends with 2.
set -uo pipefail
editor="$1"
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
expect "--help" 0 out "[FILE]" "$editor" --help
expect "-h" 0 out "--version" "$editor" -h
expect "--version" 0 out "kvq-editor 1.21" "$editor" --version
expect "--version without a window system" 0 out "kvq-editor 1.21" \
    env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$editor" --version
expect "--help after Qt's own option" 0 out "[FILE]" "$editor" -platform offscreen --help
expect "unknown option" 2 err "[FILE]" "$editor" --no-such-option
expect "unknown option named" 2 err "no-such-option" "$editor" --no-such-option
expect "two files" 2 err "[FILE]" "$editor" a.kvq b.kvq
nodisplay=(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)
expect "unknown option without a window system" 2 err "[FILE]" "${nodisplay[@]}" "$editor" --bogus
expect "two files without a window system" 2 err "[FILE]" "${nodisplay[@]}" "$editor" a.kvq b.kvq
if [ "$(QT_QPA_PLATFORM=offscreen "$editor" --version 2>/dev/null)" != "kvq-editor 1.21" ]; then
    echo "FAIL --version prints more than one line"; failed=1
fi
exit "$failed"
