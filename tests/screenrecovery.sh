#!/usr/bin/env bash
# Recovery on a desktop: run inside the screenshot session under the window manager, with the
# editor (process PID) showing a 16 x 16 picture in the start-up colour and swatch 0 (black) as
# its left pen. Paints cell 17, closes the window with Alt+F4, starts the editor again, answers
# its question with Enter (復元), closes the message that the other copies wait, and checks that
# cell 17 is back.
set -euo pipefail
. "$KVQ_TEST_LIB"
work="$1"
checker="$2"
pid="$3"
colour=C81E5A
shot() { import -window root "$work/$1.png"; }

main="$(clients | head -1)"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
sleep 0.3
shot recovery-start
read -r _ _ cx cy < <("$checker" start "$work/recovery-start.png" "$colour" 000000)
xdotool mousemove "$cx" "$cy" click 1
sleep 0.3
xdotool key alt+F4
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "screenrecovery: Alt+F4 did not end the editor" >&2
    exit 1
fi
copies=("$XDG_DATA_HOME"/kvq-editor/recovery/*.kvq)
[ -f "${copies[0]}" ] || {
    echo "screenrecovery: no recovery copy after Alt+F4" >&2
    exit 1
}
echo "screenrecovery: Alt+F4 ended the editor at once and left ${copies[0]##*/}"

env -u QT_QPA_PLATFORM "$work/kvq-editor" & again=$!
trap 'kill $again 2>/dev/null || true' EXIT
# The main window, then the question over it.
for _ in $(seq 1 100); do
    [ "$(clients | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(clients | wc -l)" -ge 2 ] || {
    echo "screenrecovery: no question at the next start" >&2
    exit 1
}
sleep 0.5
shot recovery-question
xdotool windowactivate --sync "$(clients | tail -1)" >/dev/null 2>&1 || true
xdotool key Return
sleep 0.8
# Copies not asked about after the restore are said to wait, in a message over the window.
if [ "$(clients | wc -l)" -ge 2 ]; then
    shot recovery-waiting
    xdotool windowactivate --sync "$(clients | tail -1)" >/dev/null 2>&1 || true
    xdotool key Return
    sleep 0.5
    echo "screenrecovery: the copies left were said to wait"
fi
shot recovery-restored
"$checker" painted "$work/recovery-restored.png" "$colour" 000000
echo "screenrecovery: Enter restored the picture"
