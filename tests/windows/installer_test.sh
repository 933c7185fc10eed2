#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The per-user installer, made as scripts/windows.sh makes it
# (app/windows/setup.sh from the folder of cmake --install --strip), used
# silently (/S) in a new Wine prefix of its own, step after step in the one
# prefix, as a user who is no administrator:
#   1. an older version installs: the program's files, two Start-menu
#      entries (the program, with its icon, and its data folder) and the
#      user's uninstall key with its values, and nothing else in the
#      registry; the first entry's target starts and fills baza beside it;
#   2. while it runs, neither the newer installer nor the uninstaller
#      changes anything, and both end with 3;
#   3. the newer version over it, closed, with records in baza: the program
#      is the newer one, baza byte for byte as it was;
#   4. the older installer over the newer program ends with 4 and changes
#      nothing;
#   5. the uninstaller, as Settings runs it silently (QuietUninstallString):
#      program, entries and key gone, baza whole, the registry as before.
# The older version is the same program with another version number and a
# byte more at the end of belvora.exe, so that the two programs differ.
#   installer_test.sh SOURCE_DIR BUILD_DIR VERSION WINE
# Without a DISPLAY it runs itself on an Xvfb server of its own.
set -euo pipefail
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source_dir=$1 build=$2 version=$3 wine=$4
here=$(cd "$(dirname "$0")" && pwd -P)
work=$(mktemp -d)
# Its own prefix; Wine puts no menu entries into the Linux desktop's menus.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
source "$here/wine_program.sh"
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
started=$(date +%s.%N)
step() {
    awk -v now="$(date +%s.%N)" -v started="$started" -v what="$*" 'BEGIN { printf "[%5.1f s] %s\n", now - started, what }'
}

# The version before this one.
older=$(echo "$version" | awk -F. '{
    if ($3 > 0) printf "%d.%d.%d", $1, $2, $3 - 1
    else if ($2 > 0) printf "%d.%d.99", $1, $2 - 1
    else printf "%d.99.99", $1 - 1 }')
export SOURCE_DATE_EPOCH=1767225600 # 2026-01-01 00:00 UTC
cmake --install "$build" --prefix "$work/new" --strip >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
cp -r "$work/new" "$work/old"
printf 'o' >>"$work/old/belvora.exe"
sed -i "s/Verzija $version\./Verzija $older./" "$work/old/PROCITAJ.txt"
grep -q "Verzija $older\." "$work/old/PROCITAJ.txt" || fail "no version to change in PROCITAJ.txt"
new_setup=$work/Belvora-$version-windows-x64-setup.exe old_setup=$work/Belvora-$older-windows-x64-setup.exe
# The newer one as the release makes it; the older one faster, with zlib.
bash "$source_dir/app/windows/setup.sh" "$work/new" "$version" "$new_setup" "$SOURCE_DATE_EPOCH" >"$work/setup.log" 2>&1 \
    && BELVORA_SETUP_COMPRESSOR=zlib bash "$source_dir/app/windows/setup.sh" "$work/old" "$older" "$old_setup" \
        "$SOURCE_DATE_EPOCH" >>"$work/setup.log" 2>&1 || {
    cat "$work/setup.log" >&2
    fail "making the installers failed"
}
# It asks Windows for no administrator rights.
grep -aq 'level="asInvoker"' "$new_setup" || fail "the installer's manifest does not ask to run as the user who starts it"
step "installers $older and $version made"

"$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot"; }
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft Sans Serif' /t REG_SZ /d 'Liberation Sans' /f \
    </dev/null >>"$work/wineboot.log" 2>&1
unix_path() { "$wine" winepath -u "$1" </dev/null 2>/dev/null; }
local_appdata=$("$wine" cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')
appdata=$("$wine" cmd /c echo %APPDATA% </dev/null 2>/dev/null | tr -d '\r')
windir=$("$wine" cmd /c echo %WINDIR% </dev/null 2>/dev/null | tr -d '\r')
folder_win="$local_appdata\\Programs\\Belvora"
folder=$(unix_path "$folder_win") folder=${folder%/}
menu=$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs") menu=${menu%/}
[[ -d $menu ]] || fail "no Start menu folder at $menu"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Belvora'
step "new Wine prefix"

# The user's registry as text, one line a value, "key|value", without
# Wine's own keys that change as it runs, and without the bare Uninstall
# key above the program's (Windows always has it, a new prefix not yet,
# and it stays); the machine's registry, where
# Wine keeps what changes with every start (the display's modes), only for
# any mention of Belvora.
export_hive() {
    "$wine" reg export "$1" "$(winepath_of "$work/$1.reg")" /y </dev/null >/dev/null 2>&1 || fail "reg export $1"
    iconv -f UTF-16 -t UTF-8 "$work/$1.reg" | tr -d '\r'
}
registry() {
    export_hive HKCU | awk '
        /^\[/ { key = $0; print key; next }
        /^$/ { next }
        { print key "|" $0 }' | grep -v '^\[HKEY_CURRENT_USER\\Software\\Wine\\' \
        | grep -v -x '\[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\]' | sort
    ! export_hive HKLM | grep -i belvora || fail "the machine's registry names Belvora"
}
winepath_of() { "$wine" winepath -w "$1" </dev/null 2>/dev/null; }
# The value of the uninstall key, as reg query shows it ("" when none).
value() {
    "$wine" reg query "$key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' \
        | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# silent INSTALLER [ARGUMENTS]: its exit status.
silent() {
    local status=0
    "$wine" "$@" </dev/null >>"$work/setup-runs.log" 2>&1 || status=$?
    echo "$status"
}
files_of() { (cd "$1" && find . ! -path './baza' ! -path './baza/*' | LC_ALL=C sort); }
registry >"$work/registry-before"

# 1. The older version, installed silently.
status=$(silent "$old_setup" /S)
[[ $status == 0 ]] || fail "the silent install ended with $status"
[[ $(files_of "$folder") == "$(files_of "$work/old"; echo ./ukloni.exe)" ]] \
    || fail "the program's folder holds other files: $(diff <(files_of "$work/old"; echo ./ukloni.exe) <(files_of "$folder") | tr '\n' ' ')"
diff -r -x baza -x ukloni.exe "$work/old" "$folder" >&2 || fail "installed files differ from the program's"
[[ -d $folder/baza && -z $(ls -A "$folder/baza") ]] || fail "no empty baza beside the installed program"
step "silent install of $older"

shortcut() { python3 "$here/shortcut.py" "$1" || fail "cannot read $1"; }
[[ -f $menu/Belvora.lnk ]] || fail "no Start-menu entry Belvora: $(ls "$menu")"
expected="target=$folder_win\\belvora.exe
arguments=
folder=$folder_win
icon=$folder_win\\belvora.exe
icon_index=0"
[[ $(shortcut "$menu/Belvora.lnk") == "$expected" ]] || fail "the entry Belvora: $(shortcut "$menu/Belvora.lnk")"
data_link="$menu/Belvora - fascikla sa podacima.lnk"
[[ -f $data_link ]] || fail "no Start-menu entry for the data folder: $(ls "$menu")"
[[ $(shortcut "$data_link" | sed -n '1,2p') == "target=$windir\\explorer.exe
arguments=\"$folder_win\\baza\"" ]] || fail "the data folder's entry: $(shortcut "$data_link")"
# The uninstall key, every value, and no other change to the registry.
uninstaller="\"$folder_win\\ukloni.exe\""
for pair in "DisplayName=Belvora" "DisplayVersion=$older" "Publisher=Belvora" "DisplayIcon=$folder_win\\belvora.exe" \
    "InstallLocation=$folder_win" "UninstallString=$uninstaller" "QuietUninstallString=$uninstaller /S" \
    "NoModify=0x1" "NoRepair=0x1"; do
    [[ $(value "${pair%%=*}") == "${pair#*=}" ]] || fail "${pair%%=*} is '$(value "${pair%%=*}")', not '${pair#*=}'"
done
size_kb=$(( $(printf '%d' "$(value EstimatedSize)") ))
actual_kb=$(( ($(find "$work/old" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') + 1023) / 1024 ))
[[ $size_kb == "$actual_kb" ]] || fail "EstimatedSize $size_kb KiB, the program has $actual_kb KiB"
registry >"$work/registry-installed"
changed=$(diff "$work/registry-before" "$work/registry-installed" | sed -n 's/^[<>] //p' \
    | grep -v -F '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Belvora]' || true)
[[ -z $changed ]] || fail "the installer changed the registry beyond its uninstall key: $changed"
step "Start-menu entries and uninstall key checked"

# The entry's target, started from elsewhere as the Start menu starts it:
# its window, and baza filled beside it.
target=$(unix_path "$(shortcut "$menu/Belvora.lnk" | sed -n 's/^target=//p')")
start_program "$target" "$work" "$work/program.log"
wait_window "$work/program.log"
[[ -f $folder/baza/Klijenti.kln ]] || fail "the installed program made no baza\\Klijenti.kln beside itself"
step "the entry's target started and made baza\\Klijenti.kln"

# 2. Neither an upgrade nor an uninstall while it runs.
cp "$folder/belvora.exe" "$work/running.exe"
status=$(silent "$new_setup" /S)
[[ $status == 3 ]] || fail "the newer installer over the running program ended with $status, not 3"
cmp -s "$work/running.exe" "$folder/belvora.exe" || fail "the newer installer replaced the running program"
[[ $(value DisplayVersion) == "$older" ]] || fail "the installer over the running program changed the uninstall key"
grep -q "Verzija $older\." "$folder/PROCITAJ.txt" || fail "the installer over the running program replaced PROCITAJ.txt"
status=$(silent "$folder/ukloni.exe" /S "_?=$folder_win")
[[ $status == 3 ]] || fail "the uninstaller with the program running ended with $status, not 3"
[[ $(files_of "$folder") == "$(files_of "$work/old"; echo ./ukloni.exe)" ]] || fail "the uninstaller removed files of the running program"
[[ -n $(value DisplayName) && -f $menu/Belvora.lnk ]] || fail "the uninstaller with the program running removed its entries"
step "install and uninstall refused while it runs"
close_program "$work/program.log"

# 3. The newer version over the older one, with records in both kinds of file.
head -c $((4546 * 3)) "$source_dir/LICENSE" >"$folder/baza/Klijenti.kln"
tail -c $((4108 * 2)) "$source_dir/LICENSE" >"$folder/baza/p1.kln"
cp -a "$folder/baza" "$work/baza-before"
status=$(silent "$new_setup" /S)
[[ $status == 0 ]] || fail "the upgrade ended with $status"
cmp -s "$work/new/belvora.exe" "$folder/belvora.exe" || fail "after the upgrade belvora.exe is not the newer one"
grep -q "Verzija $version\." "$folder/PROCITAJ.txt" || fail "after the upgrade PROCITAJ.txt is not the newer one"
[[ $(value DisplayVersion) == "$version" ]] || fail "after the upgrade DisplayVersion is $(value DisplayVersion)"
[[ $(shortcut "$menu/Belvora.lnk") == "$expected" ]] || fail "the entry Belvora after the upgrade: $(shortcut "$menu/Belvora.lnk")"
diff -r "$work/baza-before" "$folder/baza" >&2 || fail "the upgrade changed baza"
step "upgrade $older to $version: the newer program, baza byte for byte as it was"

# 4. The older installer over the newer program, silently: it leaves it.
status=$(silent "$old_setup" /S)
[[ $status == 4 ]] || fail "the older installer over the newer program ended with $status, not 4"
cmp -s "$work/new/belvora.exe" "$folder/belvora.exe" || fail "the older installer replaced the newer program"
[[ $(value DisplayVersion) == "$version" ]] || fail "the older installer changed the uninstall key"
step "the older installer left the newer program"

# 5. The uninstaller as Settings runs it silently. It copies itself away and
# goes on from there, so the step waits for the prefix's last process.
quiet=$(value QuietUninstallString)
[[ $quiet == "$uninstaller /S" ]] || fail "QuietUninstallString is $quiet"
quiet_exe=${quiet#\"} quiet_exe=${quiet_exe%%\"*}
"$wine" "$quiet_exe" "${quiet##*\" }" </dev/null >>"$work/setup-runs.log" 2>&1 || fail "the uninstaller did not start"
timeout 60 "$wineserver" -w || fail "the uninstaller did not end within a minute"
[[ -d $folder/baza ]] || fail "the uninstaller removed baza"
[[ $(cd "$folder" && find . -mindepth 1 -maxdepth 1) == ./baza ]] \
    || fail "left in the program's folder besides baza: $(cd "$folder" && find . -mindepth 1 -maxdepth 1 ! -name baza | tr '\n' ' ')"
diff -r "$work/baza-before" "$folder/baza" >&2 || fail "the uninstaller changed baza"
[[ ! -e $menu/Belvora.lnk && ! -e $data_link ]] || fail "Start-menu entries left: $(ls "$menu")"
registry >"$work/registry-after"
diff "$work/registry-before" "$work/registry-after" >&2 || fail "the registry is not as it was before the install"
step "uninstalled: program, entries and key gone, baza whole"
