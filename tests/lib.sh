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
