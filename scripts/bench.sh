#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in Release and runs them: Google Benchmark's table,
# the first-frame figures of the real program started on a private X server
# (Xvfb), the screen reader's figures (the program on that server with a
# screen reader's registry listening on an accessibility bus of its own),
# then one line per goal, "goal <name>: <ratio> (target <= <limit>)",
# with MISSED at the end of a goal that is not met and "suspect floor" at the
# end of one that comes out below 0.9 against its floor. Where valgrind is
# installed, the last goal, start_instructions, is the program's UI-thread
# instructions to its first frame on an empty folder against the window with
# one label's (scripts/profile-start.sh), printed with the two counts; they do
# not change with the load of the machine.
#
#   scripts/bench.sh [--quick] [--no-fail] [more belvora_bench flags]
#
#   --quick    1,000 clients and one short pass, and the program started once
#              on an empty data folder, for CI: checks that every benchmark
#              runs; no goal is judged and nothing is profiled.
#   --no-fail  exit 0 even when a goal is missed.
#
# Exits non-zero when a goal is missed or a benchmark fails. The data folders
# are generated in a temporary folder that is removed afterwards; the full run
# needs about 0.6 GB of disk and 2 GB of memory. The X server is started on a
# free display number and stopped at the end, also when the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test

build=build/bench
jobs=$(nproc)
# The program's instructions to its first frame against the label window's.
start_instructions_limit=1.35

quick=0
no_fail=0
for arg in "$@"; do
    case $arg in
        --quick) quick=1 ;;
        --no-fail) no_fail=1 ;;
    esac
done

echo "== Build (Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBELVORA_BENCH=ON -DBELVORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target belvora_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-bench.XXXXXX")
source scripts/xvfb.sh
screen_reader_pids=()
stop_screen_reader() {
    local pid
    for pid in "${screen_reader_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    screen_reader_pids=()
}
stop() {
    stop_screen_reader
    stop_xvfb
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

echo "== X server"
start_xvfb "$work"
display=$xvfb_display
echo "Xvfb on $display"

echo "== Accessibility bus with a screen reader's registry listening"
# A session bus of its own, the accessibility bus beside it, and a listener
# registered for the events a screen reader registers for. Only the screen
# reader's benchmarks start programs on it; every other figure is taken as
# before, without a session bus.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/session-bus" 4>"$work/session-pid"
session_bus=$(head -n 1 "$work/session-bus")
screen_reader_pids+=("$(head -n 1 "$work/session-pid")")
DBUS_SESSION_BUS_ADDRESS=$session_bus XDG_RUNTIME_DIR=$work /usr/libexec/at-spi-bus-launcher --launch-immediately &
screen_reader_pids=("$!" "${screen_reader_pids[@]}")
for _ in $(seq 100); do
    if DBUS_SESSION_BUS_ADDRESS=$session_bus dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done
DBUS_SESSION_BUS_ADDRESS=$session_bus XDG_RUNTIME_DIR=$work DISPLAY=$display \
    /usr/bin/python3 bench/screen_reader_listener.py >"$work/listener.log" 2>&1 &
screen_reader_pids=("$!" "${screen_reader_pids[@]}")
for _ in $(seq 100); do
    grep -q listening "$work/listener.log" && break
    sleep 0.1
done
if ! grep -q listening "$work/listener.log"; then
    cat "$work/listener.log"
    echo "the screen reader's listener did not start" >&2
    exit 3
fi

echo "== Benchmarks"
# The benchmark's own temporary folder goes inside $work, so that an
# interrupted run leaves nothing behind either.
status=0
TMPDIR="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$build/bench/belvora_bench" --x-display "$display" --screen-reader-bus "$session_bus" "$@" || status=$?
stop_screen_reader

# The instruction counts come from a profile of their own, on an X server of
# its own; the benchmark's server is no longer needed.
stop_xvfb
if ((quick)); then
    echo "goal start_instructions: not judged (quick run)"
elif ! command -v valgrind >/dev/null; then
    echo "goal start_instructions: not measured (valgrind is not installed)"
else
    profile_log=$work/profile-start.log
    if ! bash scripts/profile-start.sh "$build" >"$profile_log" 2>&1; then
        cat "$profile_log"
        echo "goal start_instructions: not measured (scripts/profile-start.sh failed)"
        ((status == 0)) && status=3
    else
        count() { sed -nE "s/^$1 +([0-9,]+) instructions.*/\1/p" "$profile_log" | tr -d ,; }
        grouped() { sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"$1"; }
        program=$(count program)
        label=$(count label_window)
        if [[ -z $program || -z $label ]] || ((label == 0)); then
            cat "$profile_log"
            echo "goal start_instructions: not measured (no count in the profile)"
            ((status == 0)) && status=3
        else
            ratio=$(awk -v p="$program" -v l="$label" 'BEGIN { printf "%.2f", p / l }')
            met=$(awk -v r="$ratio" -v t="$start_instructions_limit" 'BEGIN { print (r <= t) ? 1 : 0 }')
            printf 'goal start_instructions: %s (target <= %s), %s against %s instructions%s\n' "$ratio" \
                "$start_instructions_limit" "$(grouped "$program")" "$(grouped "$label")" \
                "$( ((met)) || echo " MISSED")"
            if ((!met && !no_fail && status == 0)); then
                status=1
            fi
        fi
    fi
fi
exit "$status"
