#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# belvora.exe started where Windows clears files by itself: from the folder
# Explorer's view of the ZIP unpacks it into (%TEMP%\Temp1_<archive>.zip\
# <folder>\), from such a folder elsewhere, and from a folder of its own
# under %TEMP%. Each time it shows one warning and no window of its own,
# ends when the warning is closed with exit status 1, and leaves its folder
# and the one around it as they were: no baza, no file.
#   temp_start_test.sh BUILD_DIR VERSION WINE WINEPREFIX
# Without a DISPLAY it runs itself on an Xvfb server of its own.
set -euo pipefail
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
build=$1 version=$2 wine=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
name="Belvora-$version-windows-x64"

work=$(mktemp -d)
program=
made=()
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null || true
    for folder in "${made[@]}"; do rm -rf "$folder"; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The program folder as the archive holds it.
cmake --install "$build" --prefix "$work/$name" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
temp=$("$wine" cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d '\r')
temp=$("$wine" winepath -u "$temp" </dev/null 2>/dev/null)
temp=${temp%/}
[[ -d $temp ]] || fail "Wine's %TEMP% ($temp) is no folder"

# Where: the folder that holds the unpacked copy (it must stay as it was
# too), and the program folder in it.
cases=(
    "$temp/Temp1_$name.zip|$name"
    "$work/elsewhere/Temp3_$name.zip|$name"
    "$temp/belvora-$$|$name"
)
for case in "${cases[@]}"; do
    around=${case%%|*} folder=${case%%|*}/${case#*|}
    echo "== $folder"
    mkdir -p "$around"
    [[ $around == "$temp"/* ]] && made+=("$around")
    cp -r "$work/$name" "$folder"
    before=$(cd "$around" && find . -printf '%p %s %T@\n' | sort)

    (cd "$work" && exec "$wine" "$folder/belvora.exe") >"$work/program.log" 2>&1 &
    program=$!
    box=
    for _ in $(seq 300); do
        box=$(xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | head -n 1 || true)
        [[ -n $box ]] && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n $box ]] || {
        cat "$work/program.log" >&2
        seen=no
        [[ -n $(xdotool search --onlyvisible --name '^Belvora$' 2>/dev/null || true) ]] && seen=yes
        fail "no warning from $folder/belvora.exe (its window shown: $seen; baza made: $([[ -e $folder/baza ]] && echo yes || echo no))"
    }
    [[ -z $(xdotool search --onlyvisible --name '^Belvora$' 2>/dev/null || true) ]] \
        || fail "the program's window came up behind the warning"
    [[ ! -e $folder/baza ]] || fail "baza made in $folder while the warning is shown"

    # OK, as the user answers it.
    xdotool windowfocus "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    for _ in $(seq 100); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        "$wine" taskkill /im belvora.exe >>"$work/program.log" 2>&1 || true
        sleep 2
        fail "belvora.exe did not end when its warning was answered"
    fi
    status=0
    wait "$program" || status=$?
    program=
    [[ $status == 1 ]] || fail "belvora.exe ended with status $status, not 1"
    after=$(cd "$around" && find . -printf '%p %s %T@\n' | sort)
    [[ $after == "$before" ]] || fail "changed in $around: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
    echo "one warning, status 1, nothing written"
done
echo "belvora.exe started from the archive's view and from %TEMP% under Wine: warned and ended, nothing written"
