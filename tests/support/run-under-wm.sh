#!/bin/sh
# Runs a command on a display of its own (Xvfb picks a free number) with openbox managing the windows, as on
# a desktop: frames, placement and maximising are the window manager's. Both go when the command ends.
set -eu

dir=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
i=0
# The number is whole once its line has ended, and the server answers once a client can ask it something.
# -noreset: by default the server resets when its last client leaves, and refuses the next one meanwhile.
until [ -s "$dir/display" ] && [ "$(wc -l <"$dir/display")" -ge 1 ] && DISPLAY=":$(cat "$dir/display")" xprop -root >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -gt 400 ] && { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY

HOME="$dir" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
# openbox is ready once it has named itself on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    [ $i -gt 400 ] && { echo "openbox did not start" >&2; cat "$dir/openbox.log" >&2; exit 1; }
    sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
