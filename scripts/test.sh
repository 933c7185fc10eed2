#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Belvora and runs the whole test suite:
#   1. formatting check;
#   2. the tests, warnings as errors, the crash-state explorer going through
#      every crash state in full; as root, the tests that root cannot run
#      again as an unprivileged user (scripts/unprivileged-tests.sh);
#   3. the tests again with AddressSanitizer and UndefinedBehaviorSanitizer
#      (leak reports included), but for the screen reader's, which listen to
#      the program for minutes and run once, in the first build;
#   4. the whole suite built for Windows (Qt built first when not cached), under Wine;
#   5. the release check: the Windows release built twice and compared;
#   6. every fuzz target for a bounded time, and the saved regressions;
#   7. one quick pass of the benchmarks.
# The random walk through the window (in every build's window tests) walks
# from a seed that the log names, new each run or BELVORA_WALK_SEED.
# The sanitizer run checks a sample of the crash states at every crash point
# instead, drawn from a seed that the log names; the seed is new each run, or
# BELVORA_CRASH_SEED when it is set (to draw a failing sample again). The
# Wine run goes through every crash state of NTFS's rules, which only it
# explores. Qt for Windows, when it is not cached, is built beside stages 2 and
# 3 at a lower priority, and the fuzzing runs beside the Windows tests: each
# needs what the other leaves idle.
# Prints each stage's duration as it ends, and a table of them at the end.
# Exits non-zero on any failure, and ends with one line adding up the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

begin=$SECONDS
jobs=$(nproc)
logs=$(mktemp -d)
passed=0
failed=0

# At each crash point with more states than this, the sampled runs check this
# many; those with fewer have all of them checked.
crash_sample=128
crash_seed=${BELVORA_CRASH_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
# The random walk through the window takes a seed new each run too; every
# build's walk (Linux, sanitizers, Wine) walks from it.
walk_seed=${BELVORA_WALK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
export BELVORA_WALK_SEED=$walk_seed

# Stages started in the background, by name: their process groups, logs and
# start times. Whatever is still running when the script ends is stopped.
declare -A beside_pid=() beside_log=()
stop_beside() {
    local name
    for name in "${!beside_pid[@]}"; do
        kill -- "-${beside_pid[$name]}" 2>/dev/null || true
    done
    rm -rf "$logs"
}
trap stop_beside EXIT

times=()
current=
current_start=0

duration() {
    printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}

# Ends the stage under way, printing its duration.
end_stage() {
    if [[ -n $current ]]; then
        local took=$((SECONDS - current_start))
        echo "== $current: done in $(duration "$took")"
        times+=("$(printf '%-70s %s' "$current" "$(duration "$took")")")
        current=
    fi
}

stage() {
    end_stage
    current=$*
    current_start=$SECONDS
    echo
    echo "== $*"
}

# beside NAME NICENESS COMMAND...: starts a stage that runs beside the ones
# that follow, in a session and process group of its own, at the niceness
# given, its output going to a log until `join NAME` prints it.
beside() {
    local name=$1 niceness=$2
    shift 2
    beside_log[$name]=$logs/beside-${#beside_log[@]}.log
    # Where the kernel groups a session's processes for scheduling, the
    # niceness of its members counts only among themselves; the group's own,
    # set from inside the new session, is what counts against the stages
    # that follow.
    setsid nice -n "$niceness" bash -c 'start=$SECONDS; status=0
        if [[ -w /proc/self/autogroup ]]; then echo "$2" >/proc/self/autogroup 2>/dev/null || true; fi
        "${@:3}" >"$1" 2>&1 || status=$?
        echo "$status $((SECONDS - start))" >"$1.done"; exit "$status"' _ "${beside_log[$name]}" "$niceness" "$@" &
    beside_pid[$name]=$!
    echo "== started beside the stages that follow: $name"
}

# Waits for a stage started by `beside`, prints its output and its duration,
# and fails when it failed.
join() {
    local name=$1 log=${beside_log[$1]} status took from=$SECONDS waited
    end_stage
    wait "${beside_pid[$name]}" || true
    unset "beside_pid[$name]"
    waited=$((SECONDS - from))
    echo
    echo "== $name (ran beside the stages above)"
    cat "$log"
    read -r status took <"$log.done" || { status=1; took=0; }
    echo "== $name: done in $(duration "$took"), beside the others; waited for: $(duration "$waited")"
    times+=("$(printf '%-70s %s' "$name (beside)" "$(duration "$took")")")
    times+=("$(printf '%-70s %s' "  waited for it" "$(duration "$waited")")")
    return "$status"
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

# Runs ctest on a build tree, with any further ctest options, and adds its
# counts to the totals.
run_ctest() {
    local build=$1 log="$logs/$(basename "$1").log" status=0
    shift
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log" || status=$?
    count_summary "$log"
    return "$status"
}

echo "Random walk through the window: seed $walk_seed (BELVORA_WALK_SEED=$walk_seed bash scripts/test.sh walks it again)"

stage "Set-up: the Debian packages that are missing"
# All at once, so that a new machine updates apt's lists and installs once.
bash scripts/deps.sh test windows fuzz

# Without its cache, Qt for Windows takes longest of all; it is built while
# the Linux stages run, which it yields the processors to.
beside "Qt for Windows (built unless cached)" 10 bash scripts/qt-windows.sh

stage "Formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app data platform tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)
clang-format --dry-run --Werror "${sources[@]}"

stage "Build and test (every crash state in full)"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBELVORA_WERROR=ON
cmake --build build/test -j "$jobs"
run_ctest build/test

stage "Tests that root cannot run, as an unprivileged user"
bash scripts/unprivileged-tests.sh build/test 2>&1 | tee "$logs/unprivileged.log"
passed=$((passed + $(grep -c '^\[       OK \]' "$logs/unprivileged.log" || true)))

# The sanitizer run checks a sample of the crash states: the same model went
# through all of them in the first build.
echo
echo "Crash states in the sanitizer run: at each crash point with more than $crash_sample, a sample of" \
    "$crash_sample drawn from seed $crash_seed (BELVORA_CRASH_SEED=$crash_seed draws it again)"

stage "Sanitizers: address, undefined behaviour, leaks (crash states sampled, seed $crash_seed)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBELVORA_WERROR=ON -DBELVORA_SANITIZE=ON
cmake --build build/asan -j "$jobs"
BELVORA_CRASH_SAMPLE=$crash_sample BELVORA_CRASH_SEED=$crash_seed \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest build/asan -E '^ScreenReader\.'

join "Qt for Windows (built unless cached)"

stage "Windows: the whole suite, cross-compiled against the static Qt"
bash scripts/windows-tests.sh build

# The fuzz targets run one process each, and the Wine tests leave a processor
# idle much of the time while Wine starts each test's process.
beside "Fuzzing: 30 seconds per target" 0 bash scripts/fuzz.sh 30

# The explorer's NTFS rules run only here, so the Wine run goes through
# every one of their crash states.
stage "Windows: the whole suite under Wine (every crash state of NTFS's rules in full)"
bash scripts/windows-tests.sh test 2>&1 | tee "$logs/windows.log"
count_summary "$logs/windows.log"

join "Fuzzing: 30 seconds per target"

stage "Release check: the Windows release built twice, the same bytes"
bash scripts/release-check.sh

stage "Benchmarks: one quick pass on the smallest register"
bash scripts/bench.sh --quick

end_stage
echo
echo "Stage times:"
printf '  %s\n' "${times[@]}"
echo "All stages passed in $(duration $((SECONDS - begin)))."
echo "$passed passed, $failed failed"
