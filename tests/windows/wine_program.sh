# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced, not run, by the tests that start belvora.exe under Wine and find
# its window by its title on the X display of the run. The caller sets
# `wine` (Wine's program), WINEPREFIX and a function `fail MESSAGE` that
# ends the test, and kills "$program" in its EXIT trap when it is set.
#
#   start_program EXE FOLDER LOG  starts EXE with FOLDER as its current
#                                 folder, as Explorer starts a program from
#                                 elsewhere; sets program (the pid)
#   wait_window LOG               waits for its visible window "Belvora" and
#                                 sets window; fails, showing LOG, when the
#                                 program ends or 30 s pass without one
#   close_program LOG             closes it as the system does, by its
#                                 window's close message, and waits for its
#                                 end; fails when it does not end or ends
#                                 with a status other than 0
program=
window=

start_program() {
    local exe=$1 folder=$2 log=$3
    (cd "$folder" && exec "$wine" "$exe") >"$log" 2>&1 &
    program=$!
}

wait_window() {
    local log=$1
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^Belvora$' 2>/dev/null | head -n 1 || true)
        [[ -n $window ]] && return 0
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    cat "$log" >&2
    fail "belvora.exe showed no window named Belvora"
}

close_program() {
    local log=$1 status=0
    "$wine" taskkill /im belvora.exe >>"$log" 2>&1 || true
    for _ in $(seq 100); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        cat "$log" >&2
        fail "belvora.exe did not end when its window was closed"
    fi
    wait "$program" || status=$?
    program=
    window=
    [[ $status == 0 ]] || fail "belvora.exe ended with status $status"
}
