#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of fuzz/ with clang 14 and runs each of them:
# first once over every input saved in fuzz/regressions/<target>/, then for a
# bounded time starting from a copy of its seeds in fuzz/corpus/<target>/.
# New inputs found go to the copy under build/fuzz/run, never into the
# repository. Exits non-zero on any crash, failed invariant or sanitizer
# report; the reproducer is then under build/fuzz/run/<target>/artifacts/.
#
#   scripts/fuzz.sh [seconds per target]      (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi

bash scripts/deps.sh fuzz

echo "== Build fuzz targets"
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/fuzz -j 2

# Inputs are whole record files or fields; allow a few records' worth.
declare -A max_len=(
    [fuzz_clients_file]=$((3 * 4546 + 64))
    [fuzz_visits_file]=$((3 * 4108 + 64))
    [fuzz_text_fields]=$((4 + 2 * 2 * 2002 + 64))
    [fuzz_visits_name]=256
    [fuzz_journal]=$((3 + 32 + 2 * 4546 + 8 + 64))
)
targets=(fuzz_clients_file fuzz_visits_file fuzz_text_fields fuzz_visits_name fuzz_journal)

# The file targets rewrite a data file on every run, in a folder under TMPDIR;
# memory-backed scratch space keeps them fast when the machine has it. What a
# crashed target leaves there goes away with the scratch folder.
base=${TMPDIR:-/tmp}
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    base=/dev/shm
fi
scratch=$(mktemp -d "$base/belvora-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_root="$root/build/fuzz/run"
rm -rf "$run_root"
failed=0
summary=()

for target in "${targets[@]}"; do
    binary="$root/build/fuzz/$target"
    work="$run_root/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    # The targets change the current directory while they run, so every path
    # handed to libFuzzer is absolute.
    options=(-artifact_prefix="$work/artifacts/" -max_len="${max_len[$target]}" -timeout=25)

    regressions=()
    if [[ -d fuzz/regressions/$target ]]; then
        while IFS= read -r -d '' file; do
            regressions+=("$root/$file")
        done < <(find "fuzz/regressions/$target" -type f -print0 | sort -z)
    fi
    if ((${#regressions[@]} > 0)); then
        echo "== $target: ${#regressions[@]} regression input(s)"
        if ! "$binary" "${options[@]}" "${regressions[@]}" >"$work/regressions.log" 2>&1; then
            tail -n 60 "$work/regressions.log"
            summary+=("$target: FAILED on a regression input (log: $work/regressions.log)")
            failed=1
            continue
        fi
    fi

    echo "== $target: fuzzing for ${seconds}s"
    cp -R "fuzz/corpus/$target/." "$work/corpus/"
    status=0
    "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$work/corpus" \
        >"$work/fuzz.log" 2>&1 || status=$?
    runs=$(grep -oE 'Done [0-9]+ runs' "$work/fuzz.log" | grep -oE '[0-9]+' | tail -n 1 || true)
    if ((status != 0)) || [[ -z $runs ]]; then
        tail -n 60 "$work/fuzz.log"
        summary+=("$target: FAILED, exit $status (log: $work/fuzz.log, artifacts: $work/artifacts/)")
        failed=1
        continue
    fi
    corpus_size=$(find "$work/corpus" -type f | wc -l)
    summary+=("$target: ok, $runs executions in ${seconds}s, ${#regressions[@]} regression input(s), corpus $corpus_size")
done

echo "== Summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
