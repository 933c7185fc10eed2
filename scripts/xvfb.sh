# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced, not run: start_xvfb DIR starts an X server of its own on a free
# display, writing its log to DIR, and sets xvfb_display (":N") and xvfb_pid.
# The root window is black (-br): the first-frame benchmark tells a painted
# window from an unpainted one by that. The caller stops the server with
# stop_xvfb, normally from its EXIT trap. Exits 3 when no server starts.
xvfb_pid=
xvfb_display=

start_xvfb() {
    local dir=$1
    # Xvfb picks a display number that is free and writes it to the file.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $dir/display ]] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            cat "$dir/xvfb.log" >&2
            echo "Xvfb did not start" >&2
            exit 3
        fi
        sleep 0.1
    done
    if [[ ! -s $dir/display ]]; then
        echo "Xvfb chose no display within 10 s" >&2
        exit 3
    fi
    xvfb_display=":$(head -n 1 "$dir/display")"
}

stop_xvfb() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
}
