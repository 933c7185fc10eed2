#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack makes Belvora-<version>-windows-x64.zip. Unpacked into a fresh
# folder, it holds one program folder with belvora.exe, PROCITAJ.txt,
# LICENSE and Qt's licence texts; belvora.exe started there under Wine on an
# X display shows its window, makes baza\Klijenti.kln beside itself and,
# once closed, has left nothing else behind.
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
program=
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
archive="$work/package/$name.zip"
[[ -f $archive ]] || fail "no $name.zip: $(ls "$work/package")"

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
python3 "$(dirname "$0")/check_exe.py" "$folder/belvora.exe" "$version" || fail "belvora.exe's headers or resources"

# Started from elsewhere, as Explorer starts it: its window comes up and
# its data folder is made beside it.
exe="$folder/belvora.exe"
before=$(cd "$folder" && find . | sort)
(cd "$work" && exec "$wine" "$exe") >"$work/program.log" 2>&1 &
program=$!
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Belvora$' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
[[ -n $window ]] || {
    cat "$work/program.log" >&2
    fail "belvora.exe showed no window named Belvora"
}
[[ -f "$folder/baza/Klijenti.kln" ]] || fail "belvora.exe made no baza\\Klijenti.kln beside itself"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
echo "belvora.exe shows its window ($geometry)"
if [[ -n ${BELVORA_SCREENSHOT:-} ]]; then
    sleep 1
    import -window "$window" "$BELVORA_SCREENSHOT"
fi

# Closed as the system closes a program, by its window's close message:
# nothing is left but baza and its clients file.
"$wine" taskkill /im belvora.exe >>"$work/program.log" 2>&1 || true
for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    cat "$work/program.log" >&2
    fail "belvora.exe did not end when its window was closed"
fi
wait "$program" || fail "belvora.exe ended with status $?"
program=
after=$(cd "$folder" && find . | sort)
expected=$(printf '%s\n' "$before" ./baza ./baza/Klijenti.kln | sort)
[[ $after == "$expected" ]] || fail "left behind: $(comm -13 <(echo "$expected") <(echo "$after") | tr '\n' ' ')"
echo "unpacked $name.zip, started belvora.exe under Wine: window shown, baza\\Klijenti.kln made, nothing else left"
