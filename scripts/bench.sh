#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in Release and runs them: Google Benchmark's table,
# the first-frame figures of the real program started on a private X server
# (Xvfb), then one line per goal, "goal <name>: <ratio> (target <= <limit>)",
# with MISSED at the end of a goal that is not met and "suspect floor" at the
# end of one that comes out below 0.9 against its floor.
#
#   scripts/bench.sh [--quick] [--no-fail] [more belvora_bench flags]
#
#   --quick    1,000 clients and one short pass, and the program started once
#              on an empty data folder, for CI: checks that every benchmark
#              runs; no goal is judged.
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

echo "== Build (Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBELVORA_BENCH=ON -DBELVORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target belvora_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-bench.XXXXXX")
source scripts/xvfb.sh
stop() {
    stop_xvfb
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

echo "== X server"
start_xvfb "$work"
display=$xvfb_display
echo "Xvfb on $display"

echo "== Benchmarks"
# The benchmark's own temporary folder goes inside $work, so that an
# interrupted run leaves nothing behind either.
status=0
TMPDIR="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$build/bench/belvora_bench" --x-display "$display" "$@" || status=$?
exit "$status"
