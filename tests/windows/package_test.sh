#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Belvora-<version>-windows-x64.zip made as scripts/windows.sh makes it
# (cmake --install --strip, then cmake/reproducible_zip.py): its entries in
# the order of their names with one time and fixed modes. Unpacked into a
# fresh folder, it holds one program folder with belvora.exe, PROCITAJ.txt,
# LICENSE and Qt's licence texts; belvora.exe started there under Wine on an
# X display shows its window, makes baza\Klijenti.kln beside itself and,
# once closed, has left nothing else behind. A newer archive unpacked over
# that folder replaces the program and leaves baza byte for byte as it was.
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION WINE WINEPREFIX
# Without a DISPLAY it runs itself on an Xvfb server of its own.
set -euo pipefail
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source_dir=$1 build=$2 version=$3 wine=$4
export WINEPREFIX=$5 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
name="Belvora-$version-windows-x64"

work=$(mktemp -d)
source "$(dirname "$0")/wine_program.sh"
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The release's time, as scripts/windows.sh takes it from the commit.
export SOURCE_DATE_EPOCH=1767225600 # 2026-01-01 00:00 UTC
# pack VERSION FOLDER: the archive of that version from a program folder.
pack() {
    python3 "$source_dir/cmake/reproducible_zip.py" "$2" "$work/package/Belvora-$1-windows-x64.zip" "$SOURCE_DATE_EPOCH"
}
mkdir "$work/package"
cmake --install "$build" --prefix "$work/stage/$name" --strip >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
pack "$version" "$work/stage/$name"
archive="$work/package/$name.zip"
[[ -f $archive ]] || fail "no $name.zip: $(ls "$work/package")"
# Entries in the order of their names, each with the release's time and a
# fixed mode, and none under baza.
python3 - "$archive" "$SOURCE_DATE_EPOCH" <<'PYTHON' || fail "the archive's entries"
import sys, time, zipfile
entries = zipfile.ZipFile(sys.argv[1]).infolist()
names = [e.filename for e in entries]
wanted = time.gmtime(int(sys.argv[2]))[:6]
problems = [] if names == sorted(names) else ["not in the order of their names"]
problems += [f"{e.filename}: time {e.date_time}" for e in entries if e.date_time != wanted]
problems += [f"{e.filename}: mode {e.external_attr >> 16:o}" for e in entries
             if e.external_attr >> 16 not in (0o40755, 0o100755 if e.filename.endswith(".exe") else 0o100644)]
problems += [f"{e.filename}: in baza" for e in entries if e.filename.lower().split("/")[1:2] == ["baza"]]
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON

# One folder at the top, and in it exactly the program, its texts and the
# licences.
mkdir "$work/fresh"
(cd "$work/fresh" && cmake -E tar xf "$archive")
[[ $(ls "$work/fresh") == "$name" ]] || fail "the archive's top level is not one folder $name: $(ls "$work/fresh")"
folder="$work/fresh/$name"
for file in belvora.exe LICENSE PROCITAJ.txt LICENSES/Qt.txt LICENSES/LGPL-3.0-only.txt LICENSES/GPL-3.0-only.txt \
    LICENSES/qt6-base.copyright; do
    [[ -f "$folder/$file" ]] || fail "no $file in the archive"
done
extra=$(cd "$folder" && find . -mindepth 1 -maxdepth 1 ! -name belvora.exe ! -name LICENSE ! -name PROCITAJ.txt ! -name LICENSES)
[[ -z $extra ]] || fail "more in the program folder than the program and its texts: $extra"
[[ -z $(find "$folder/LICENSES" -name 'LicenseRef-Qt-Commercial*') ]] || fail "the commercial Qt licence is in the archive"
cmp -s "$source_dir/LICENSE" "$folder/LICENSE" || fail "the archive's LICENSE differs"

# The texts Notepad opens: UTF-8 with its byte order mark and Windows line
# ends only, in the letters of Serbian Latin script.
for text in PROCITAJ.txt LICENSES/Qt.txt; do
    [[ $(head -c 3 "$folder/$text" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "$text does not start with a UTF-8 byte order mark"
    lf=$(tr -cd '\n' <"$folder/$text" | wc -c)
    crlf=$(grep -c $'\r$' "$folder/$text" || true)
    [[ $lf -gt 0 && $lf == "$crlf" ]] || fail "$text: $lf lines, $crlf of them ending in CR LF"
    iconv -f UTF-8 -t UTF-16 "$folder/$text" >/dev/null || fail "$text is not valid UTF-8"
done
grep -q 'baza' "$folder/PROCITAJ.txt" || fail "PROCITAJ.txt does not name the data folder"
grep -q "Verzija $version" "$folder/PROCITAJ.txt" || fail "PROCITAJ.txt does not carry the version $version"

# What Windows and Explorer read from the program: a GUI program, stripped,
# with its icon, version and manifest.
python3 "$(dirname "$0")/check_exe.py" "$folder/belvora.exe" "$version" "$SOURCE_DATE_EPOCH" \
    || fail "belvora.exe's headers or resources"

# Started from elsewhere, as Explorer starts it: its window comes up and
# its data folder is made beside it.
exe="$folder/belvora.exe"
before=$(cd "$folder" && find . | sort)
start_program "$exe" "$work" "$work/program.log"
wait_window "$work/program.log"
[[ -f "$folder/baza/Klijenti.kln" ]] || fail "belvora.exe made no baza\\Klijenti.kln beside itself"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
echo "belvora.exe shows its window ($geometry)"
if [[ -n ${BELVORA_SCREENSHOT:-} ]]; then
    sleep 1
    import -window "$window" "$BELVORA_SCREENSHOT"
fi

# Closed as the system closes a program, by its window's close message:
# nothing is left but baza and its clients file.
close_program "$work/program.log"
after=$(cd "$folder" && find . | sort)
expected=$(printf '%s\n' "$before" ./baza ./baza/Klijenti.kln | sort)
[[ $after == "$expected" ]] || fail "left behind: $(comm -13 <(echo "$expected") <(echo "$after") | tr '\n' ' ')"
echo "unpacked $name.zip, started belvora.exe under Wine: window shown, baza\\Klijenti.kln made, nothing else left"

# A newer version unpacked over this folder, as a user updates: every file
# of the archive's program folder replaces the one of the same name. The
# newer archive is this one with the next version's name and PROCITAJ.txt.
# The data folder, with records in both kinds of file, stays as it was.
newer=$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
newer_folder="$work/newer/Belvora-$newer-windows-x64"
mkdir -p "$work/newer"
cp -r "$work/stage/$name" "$newer_folder"
sed -i "s/Verzija $version\./Verzija $newer./" "$newer_folder/PROCITAJ.txt"
grep -q "Verzija $newer\." "$newer_folder/PROCITAJ.txt" || fail "no version to change in PROCITAJ.txt"
pack "$newer" "$newer_folder"
head -c $((4546 * 3)) "$source_dir/LICENSE" >"$folder/baza/Klijenti.kln"
tail -c $((4108 * 2)) "$source_dir/LICENSE" >"$folder/baza/p1.kln"
cp -r "$folder/baza" "$work/baza-before"
python3 - "$work/package/Belvora-$newer-windows-x64.zip" "$folder" <<'PYTHON' || fail "unpacking the newer archive"
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for entry in archive.infolist():
        inside = entry.filename.split("/", 1)[1]
        target = os.path.join(sys.argv[2], *inside.split("/"))
        if entry.is_dir():
            os.makedirs(target, exist_ok=True)
        else:
            with open(target, "wb") as out:
                out.write(archive.read(entry))
PYTHON
grep -q "Verzija $newer\." "$folder/PROCITAJ.txt" || fail "the newer archive did not replace PROCITAJ.txt"
diff -r "$work/baza-before" "$folder/baza" >&2 || fail "unpacking $newer over $version changed baza"
echo "Belvora-$newer-windows-x64.zip unpacked over the $version folder: baza byte for byte as it was"
