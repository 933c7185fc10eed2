#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack makes Belvora-<version>-linux-<machine>.tar.gz, a program folder with
# its menu entry that, unpacked in a fresh place, starts and makes its data
# folder "baza" beside the program.
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION
# shellcheck source=tests/desktop/common.sh
source "$(dirname "$0")/common.sh"
source_dir=$1 build=$2 version=$3
name="Belvora-$version-linux-$(uname -m)"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
archive="$work/package/$name.tar.gz"
[[ -f $archive ]] || fail "no $name.tar.gz: $(ls "$work/package")"

mkdir "$work/fresh"
tar -xzf "$archive" -C "$work/fresh"
folder="$work/fresh/$name"
for file in belvora LICENSE PROCITAJ.txt install-menu.sh; do
    [[ -f "$folder/$file" ]] || fail "no $file in the archive"
done
cmp -s "$source_dir/LICENSE" "$folder/LICENSE" || fail "the archive's LICENSE differs"
[[ ! -e "$folder/baza" ]] || fail "the archive has a data folder"
# Its share/ as a system's /usr/share: the metainfo finds its menu entry.
mkdir -p "$work/tree/usr"
ln -s "$folder/share" "$work/tree/usr/share"
appstreamcli validate-tree --no-net "$work/tree" || fail "appstreamcli validate-tree: the archive's share/"

# The program, started there, makes its clients file in baza beside it and
# keeps running.
(cd / && QT_QPA_PLATFORM=offscreen exec "$folder/belvora") >"$work/program.log" 2>&1 &
program=$!
for _ in $(seq 100); do
    [[ -f "$folder/baza/Klijenti.kln" ]] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
running=yes
kill -0 "$program" 2>/dev/null || running=no
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[[ $running == yes ]] || {
    cat "$work/program.log" >&2
    fail "the unpacked program stopped"
}
[[ -f "$folder/baza/Klijenti.kln" ]] || fail "the unpacked program made no baza/Klijenti.kln"
echo "unpacked $name.tar.gz and started it: baza/Klijenti.kln made"
