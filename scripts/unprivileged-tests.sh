#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tests that root cannot run (root may change any folder, so a
# read-only folder makes no failure for it) as an unprivileged system user,
# made when missing, in a temporary folder that user owns. Under any other
# user the ordinary test run has already run them, and this does nothing.
# Fails when a test fails or still skips.
#
#   scripts/unprivileged-tests.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 <build folder>}

# Test binary, then the filter of its tests that need an unprivileged user.
tests=(
    "tests/runtime/belvora_runtime_tests" "RecordFileJournal.AJournalThatCouldNotBeRemovedIsLeftAlone:RecordFileJournal.AWriteNeverFinishesAJournalTheOpenLeftAlone:RecordFileJournal.AJournalThatWasNotRemovedFailsTheWriteWithTheSystemsNumber"
)

if [[ $(id -u) -ne 0 ]]; then
    echo "not root: the tests above ran with the others"
    exit 0
fi
user=belvora-test
if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chown "$user" "$folder"

status=0
for ((i = 0; i < ${#tests[@]}; i += 2)); do
    # A copy in the user's folder: the build folder may lie where that user
    # cannot reach it (under root's home, say).
    binary="$folder/$(basename "${tests[i]}")"
    install -m 755 -o "$user" "$build/${tests[i]}" "$binary"
    log="$folder/log"
    (cd "$folder" && runuser -u "$user" -- env TMPDIR="$folder" HOME="$folder" "$binary" \
        --gtest_filter="${tests[i + 1]}") >"$log" 2>&1 || status=1
    cat "$log"
    if grep -q '^\[  SKIPPED \]' "$log" || ! grep -q '^\[  PASSED  \] [1-9]' "$log"; then
        echo "${tests[i + 1]}: did not pass as $user" >&2
        status=1
    fi
done
exit "$status"
