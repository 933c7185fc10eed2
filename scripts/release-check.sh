#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that the Windows release can be checked by anyone: the commit at
# HEAD is built twice with scripts/windows.sh, from two copies of its files
# in different folders, the second made and started a few seconds after the
# first, and the two archives must be the same bytes, and so must the two
# installers. Only the Qt for Windows of scripts/qt-windows.sh is shared
# (made first when it is missing); each build starts from an empty build
# folder.
# Prints SHA256SUMS (the archive's and the installer's) when they agree;
# exits 1 and names what differs when they do not.
#   scripts/release-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse HEAD)
[[ -z $(git status --porcelain --untracked-files=no) ]] \
    || echo "Note: changes not committed are left out; this checks $commit" >&2
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")

work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-release.XXXXXX")
builds=()
trap 'for pid in "${builds[@]}"; do kill -- "-$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT

bash scripts/deps.sh windows
echo "== Qt for Windows"
bash scripts/qt-windows.sh | tail -n 1

# The two builds side by side, each with half of the processors; their
# folders differ in name and in depth.
jobs=${BELVORA_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}
first=$work/a/belvora second=$work/second/build-here/b
build() {
    local source=$1
    mkdir -p "$source"
    # The files get the time of this copy, as in a fresh clone, not the
    # commit's: nothing of the file times may reach the archive.
    git archive "$commit" | tar -x -m -C "$source"
    (cd "$source" && BELVORA_JOBS=$jobs bash scripts/windows.sh build/release) >"$source.log" 2>&1
}
echo "== Two builds of $commit"
set -m
build "$first" &
builds+=($!)
sleep 5
build "$second" &
builds+=($!)
set +m
status=0
for pid in "${builds[@]}"; do
    wait "$pid" || status=1
done
builds=()
if [[ $status != 0 ]]; then
    for log in "$first.log" "$second.log"; do
        echo "--- $log" >&2
        tail -n 30 "$log" >&2
    done
    echo "FAILED: a build failed" >&2
    exit 1
fi

# The last two lines of each: the installer's path, then the archive's.
archive_a=$(tail -n 1 "$first.log") archive_b=$(tail -n 1 "$second.log")
setup_a=$(tail -n 2 "$first.log" | head -n 1) setup_b=$(tail -n 2 "$second.log" | head -n 1)
name=$(basename "$archive_a") setup=$(basename "$setup_a")
[[ $(basename "$archive_b") == "$name" ]] || { echo "FAILED: two names, $name and $(basename "$archive_b")" >&2; exit 1; }
[[ $(basename "$setup_b") == "$setup" && $setup == "${name%.zip}-setup.exe" ]] \
    || { echo "FAILED: installers named $setup and $(basename "$setup_b")" >&2; exit 1; }
sums_a=$(dirname "$archive_a")/SHA256SUMS sums_b=$(dirname "$archive_b")/SHA256SUMS
(cd "$(dirname "$archive_a")" && sha256sum --quiet -c SHA256SUMS) || { echo "FAILED: SHA256SUMS does not match $archive_a" >&2; exit 1; }
[[ $(awk '{ print $2 }' "$sums_a" | sort | tr '\n' ' ') == "$(printf '%s\n' "$name" "$setup" | sort | tr '\n' ' ')" ]] \
    || { echo "FAILED: SHA256SUMS does not list exactly $name and $setup" >&2; exit 1; }
if cmp -s "$archive_a" "$archive_b" && cmp -s "$setup_a" "$setup_b" && cmp -s "$sums_a" "$sums_b"; then
    echo "Reproducible: both builds of $commit give the same $name and $setup"
    cat "$sums_a"
    exit 0
fi

echo "FAILED: the two builds of $commit differ" >&2
# The installer: how many bytes and the first. Its files are the archive's,
# so what differs among them shows below.
if ! cmp -s "$setup_a" "$setup_b"; then
    echo "$setup: $(cmp -l "$setup_a" "$setup_b" 2>/dev/null | wc -l) bytes differ, the first is byte $(cmp "$setup_a" "$setup_b" | sed -n 's/.* byte \([0-9]*\).*/\1/p'), sizes $(stat -c %s "$setup_a") and $(stat -c %s "$setup_b")" >&2
fi
# What differs: entries, their times, modes, sizes and contents; for the
# program, how many bytes and the first.
python3 - "$archive_a" "$archive_b" <<'PYTHON' >&2 || true
import sys, zipfile
a, b = (zipfile.ZipFile(name) for name in sys.argv[1:3])
entries_a, entries_b = ({e.filename: e for e in z.infolist()} for z in (a, b))
if [e.filename for e in a.infolist()] != [e.filename for e in b.infolist()]:
    print("the entries differ in name or order")
for name in sorted(entries_a.keys() & entries_b.keys()):
    x, y = entries_a[name], entries_b[name]
    for what in ("date_time", "external_attr", "create_system", "compress_type", "file_size", "extra"):
        if getattr(x, what) != getattr(y, what):
            print(f"{name}: {what} {getattr(x, what)!r} and {getattr(y, what)!r}")
    data_x, data_y = a.read(name), b.read(name)
    if data_x != data_y:
        differing = [i for i in range(min(len(data_x), len(data_y))) if data_x[i] != data_y[i]]
        first = differing[0] if differing else min(len(data_x), len(data_y))
        print(f"{name}: {len(differing)} bytes differ, the first at offset {first}")
PYTHON
exit 1
