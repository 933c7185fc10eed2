#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Belvora and runs the whole test suite:
#   1. formatting check;
#   2. the tests, warnings as errors; as root, the tests that root cannot
#      run again as an unprivileged user (scripts/unprivileged-tests.sh);
#   3. the tests again with AddressSanitizer and UndefinedBehaviorSanitizer
#      (leak reports included);
#   4. the whole suite built for Windows (Qt built first when not cached), under Wine;
#   5. every fuzz target for a bounded time, and the saved regressions;
#   6. one quick pass of the benchmarks.
# Exits non-zero on any failure, and ends with one line adding up the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test

jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0

stage() {
    echo
    echo "== $*"
}

# Adds the counts of a ctest summary line in a log to the totals.
count_summary() {
    local line total bad
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1 || true)
    if [[ -z $line ]]; then
        echo "no test summary in $1" >&2
        return 1
    fi
    bad=$(sed -E 's/.*, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.*, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
}

# Runs ctest on a build tree and adds its counts to the totals.
run_ctest() {
    local build=$1 log="$logs/$(basename "$1").log" status=0
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
    count_summary "$log"
    return "$status"
}

stage "Formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app data platform tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)
clang-format --dry-run --Werror "${sources[@]}"

stage "Build and test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBELVORA_WERROR=ON
cmake --build build/test -j "$jobs"
run_ctest build/test

stage "Tests that root cannot run, as an unprivileged user"
bash scripts/unprivileged-tests.sh build/test 2>&1 | tee "$logs/unprivileged.log"
passed=$((passed + $(grep -c '^\[       OK \]' "$logs/unprivileged.log" || true)))

stage "Sanitizers: address, undefined behaviour, leaks"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBELVORA_WERROR=ON -DBELVORA_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build/asan

stage "Windows: the whole suite, cross-compiled against a static Qt, under Wine"
bash scripts/windows-tests.sh 2>&1 | tee "$logs/windows.log"
count_summary "$logs/windows.log"

stage "Fuzzing: 30 seconds per target"
bash scripts/fuzz.sh 30

stage "Benchmarks: one quick pass on the smallest register"
bash scripts/bench.sh --quick

echo
echo "All stages passed."
echo "$passed passed, $failed failed"
