# What the shell tests share; sourced, never run.

# need_tools TEST TOOL...: ends the test as skipped (exit 77) when a tool is not installed,
# naming it. `script/setup test` installs every one.
need_tools() {
    local test="$1" tool
    shift
    for tool; do
        if ! command -v "$tool" >/dev/null; then
            echo "$test: $tool is not installed (script/setup test installs it); skipped"
            exit 77
        fi
    done
}

# wait_for_window TITLE: waits up to 10 s for a window whose name holds TITLE on the X server of
# $DISPLAY; false when none came.
wait_for_window() {
    local _
    for _ in $(seq 1 50); do
        # grep reads to the end: stopping at the first match would end xwininfo by SIGPIPE,
        # which fails the pipeline under pipefail when the tree is long (under a window manager).
        xwininfo -root -tree 2>/dev/null | grep -F -- "$1" >/dev/null && return 0
        sleep 0.2
    done
    return 1
}

# start_window_manager: starts openbox on $DISPLAY and waits up to 5 s until it has taken the
# screen, so that the windows that follow get its frames.
start_window_manager() {
    local _
    openbox >/dev/null 2>&1 &
    for _ in $(seq 1 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.1
    done
}

# test_palette: prints a def.pal whose start-up colour (swatch 13) is C81E5A and whose other
# swatches differ from the shipped ones, so that a test sees which palette was read.
test_palette() {
    local k
    for k in $(seq 0 63); do
        if [ "$k" -eq 13 ]; then echo -e "200,30,90\r"; else echo -e "$((k * 3)),$((k * 2)),$k\r"; fi
    done
}

# clients: the windows the window manager manages, bottom to top.
clients() {
    xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n'
}
