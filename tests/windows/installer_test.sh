#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The per-user installer, made as scripts/windows.sh makes it
# (app/windows/setup.sh from the folder of cmake --install --strip), used
# silently (/S) in a new Wine prefix of its own, step after step in the one
# prefix, as a user who is no administrator and whose name has a space and
# letters outside ASCII (Wine names the user's folder after $USER):
#   0. into a folder that holds a file of the user's, it ends with 6 and
#      writes nothing;
#   1. an older version installs: the program's files, two Start-menu
#      entries (the program, with its icon, and its data folder) and the
#      user's uninstall key with its values, and nothing else in the
#      registry; the first entry's target starts and fills baza beside it;
#      an installer told another folder (/D=) ends with 5 and writes
#      nothing; the uninstaller of a copy elsewhere, or given a folder where
#      nothing is, leaves the installation's entries;
#   2. while it runs, neither the newer installer nor the uninstaller
#      changes anything, and both end with 3; where belvora.exe cannot be
#      written (a folder of that name), the newer installer ends with 2 and
#      has changed no other file; where another program holds a file open,
#      the uninstaller ends with 2 and keeps the entries;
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
export USER="Dušan Ćirić"
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
source "$here/wine_program.sh"
holder=
cleanup() {
    [[ -n $program ]] && kill "$program" 2>/dev/null || true
    [[ -n $holder ]] && kill "$holder" 2>/dev/null || true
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
winepath_of() { "$wine" winepath -w "$1" </dev/null 2>/dev/null; }
# reg_value KEY NAME: the value as reg export writes it, in UTF-16, never
# through the console's code page (which loses the user's name): a string
# as it is, a number as 0x..., "" when there is none.
reg_value() {
    rm -f "$work/value.reg"
    "$wine" reg export "$1" "$(winepath_of "$work/value.reg")" /y </dev/null >/dev/null 2>&1 || return 0
    python3 - "$work/value.reg" "$2" <<'EOF'
import re, sys
lines = open(sys.argv[1], encoding="utf-16").read().splitlines()
headers = [i for i, line in enumerate(lines) if line.startswith("[")]
end = headers[1] if len(headers) > 1 else len(lines)
for line in lines[headers[0] + 1:end]:
    match = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))', line)
    if match and match[1].lower() == sys.argv[2].lower():
        unescape = lambda text: re.sub(r"\\(.)", r"\1", text)
        print(unescape(match[2]) if match[3] is None else hex(int(match[3], 16)))
EOF
}
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
local_appdata=$(reg_value "$shell_folders" "Local AppData")
programs=$(reg_value "$shell_folders" Programs)
windir=$(reg_value 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' SystemRoot)
[[ $local_appdata == *"$USER"* && -n $programs && -n $windir ]] \
    || fail "no folders of the user $USER: '$local_appdata' '$programs' '$windir'"
folder_win="$local_appdata\\Programs\\Belvora"
folder=$(unix_path "$folder_win") folder=${folder%/}
menu=$(unix_path "$programs") menu=${menu%/}
[[ -d $menu ]] || fail "no Start menu folder at $menu"
# Folders of a new prefix that are links to the Unix home (Documents,
# Desktop) are never used: the test installs only under AppData and C:\.
[[ ! -L $folder && ! -L $(dirname "$folder") ]] || fail "the program's folder is a link out of the prefix"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Belvora'
step "new Wine prefix"

# The user's registry as text, one line a value, "key|value", without
# Wine's own keys that change as it runs, and without the bare Uninstall
# key above the program's (Windows always has it, a new prefix not yet,
# and it stays); the machine's registry, where
# Wine keeps what changes with every start (the display's modes), only for
# any mention of Belvora.
# export_hive HIVE: writes it, as UTF-8, to $work/HIVE.txt.
export_hive() {
    rm -f "$work/$1.reg"
    "$wine" reg export "$1" "$(winepath_of "$work/$1.reg")" /y </dev/null >/dev/null 2>&1 || fail "reg export $1"
    iconv -f UTF-16 -t UTF-8 "$work/$1.reg" | tr -d '\r' >"$work/$1.txt" || fail "reg export $1 wrote no UTF-16"
    [[ -s $work/$1.txt ]] || fail "reg export $1 wrote nothing"
}
registry() {
    export_hive HKCU
    awk '
        /^\[/ { key = $0; print key; next }
        /^$/ { next }
        { print key "|" $0 }' "$work/HKCU.txt" | grep -v '^\[HKEY_CURRENT_USER\\Software\\Wine\\' \
        | grep -v -x '\[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\]' | sort
    export_hive HKLM
    ! grep -qi belvora "$work/HKLM.txt" || fail "the machine's registry names Belvora"
}
# The value of the uninstall key ("" when none).
value() { reg_value "$key" "$1"; }
# silent INSTALLER [ARGUMENTS]: its exit status.
silent() {
    local status=0
    "$wine" "$@" </dev/null >>"$work/setup-runs.log" 2>&1 || status=$?
    echo "$status"
}
# NSIS takes /D= and _?= only unquoted, as the last argument, while Wine
# quotes every argument with a space when it starts a program: the
# uninstaller in its own folder, under the user's name with its space,
# runs from a batch file that names the folder as a user types it.
printf '@"%%LOCALAPPDATA%%\\Programs\\Belvora\\ukloni.exe" /S _?=%%LOCALAPPDATA%%\\Programs\\Belvora\r\n@exit /b %%errorlevel%%\r\n' \
    >"$work/uninstall.bat"
uninstall_in_place() { silent cmd /c "$(winepath_of "$work/uninstall.bat")"; }
files_of() { (cd "$1" && find . ! -path './baza' ! -path './baza/*' | LC_ALL=C sort); }
registry >"$work/registry-before"
entries_kept() {
    [[ $(value DisplayVersion) == "$1" && $(value InstallLocation) == "$folder_win" && -f $menu/Belvora.lnk \
        && -f "$menu/Belvora - fascikla sa podacima.lnk" ]]
}

# 0. Not into a folder with a file of the user's that one of the program's
# would overwrite.
mkdir -p "$WINEPREFIX/drive_c/Zauzeto"
echo "moj tekst" >"$WINEPREFIX/drive_c/Zauzeto/LICENSE"
status=$(silent "$old_setup" /S '/D=C:\Zauzeto')
[[ $status == 6 ]] || fail "the silent install into a folder with a file of the user's ended with $status, not 6"
[[ $(ls -A "$WINEPREFIX/drive_c/Zauzeto") == LICENSE && $(cat "$WINEPREFIX/drive_c/Zauzeto/LICENSE") == "moj tekst" ]] \
    || fail "the install refused into C:\Zauzeto wrote there: $(ls -A "$WINEPREFIX/drive_c/Zauzeto" | tr '\n' ' ')"
[[ -z $(value DisplayVersion) ]] || fail "the refused install wrote the uninstall key"
step "install into a folder with a file of the user's refused"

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
# Every installed file, the uninstaller too, rounded up to whole KiB.
size_kb=$(( $(value EstimatedSize) ))
installed_bytes=$(find "$folder" -path "$folder/baza" -prune -o -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
[[ $size_kb == $(( (installed_bytes + 1023) / 1024 )) ]] \
    || fail "EstimatedSize $size_kb KiB, the installed files have $installed_bytes bytes"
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

# One installation per user: another folder, given with /D=, is refused;
# the uninstaller of a copy elsewhere, or of a folder where nothing is,
# removes what is there and leaves the installation's entries.
other_win='C:\DrugaBelvora' other=$WINEPREFIX/drive_c/DrugaBelvora
status=$(silent "$new_setup" /S "/D=$other_win")
[[ $status == 5 ]] || fail "the install into another folder than the installed one ended with $status, not 5"
[[ ! -e $other ]] || fail "the refused install into another folder wrote there"
entries_kept "$older" || fail "the refused install into another folder changed the entries"
cp -r "$folder" "$other"
rm -r "$other/baza"
status=$(silent "$other/ukloni.exe" /S "_?=$other_win")
[[ $status == 0 ]] || fail "the uninstaller of a copy ended with $status"
[[ $(ls -A "$other") == ukloni.exe ]] || fail "the uninstaller of a copy left $(ls -A "$other" | tr '\n' ' ')"
entries_kept "$older" || fail "the uninstaller of a copy elsewhere removed the installation's entries"
status=$(silent "$folder/ukloni.exe" /S '_?=C:\nonexistent')
[[ $status == 0 ]] || fail "the uninstaller given a folder where nothing is ended with $status"
entries_kept "$older" || fail "the uninstaller given a folder where nothing is removed the installation's entries"
rm -r "$other"
step "another folder refused, the entries left by an uninstall elsewhere"

# 2. Neither an upgrade nor an uninstall while it runs.
cp "$folder/belvora.exe" "$work/running.exe"
status=$(silent "$new_setup" /S)
[[ $status == 3 ]] || fail "the newer installer over the running program ended with $status, not 3"
cmp -s "$work/running.exe" "$folder/belvora.exe" || fail "the newer installer replaced the running program"
[[ $(value DisplayVersion) == "$older" ]] || fail "the installer over the running program changed the uninstall key"
grep -q "Verzija $older\." "$folder/PROCITAJ.txt" || fail "the installer over the running program replaced PROCITAJ.txt"
status=$(uninstall_in_place)
[[ $status == 3 ]] || fail "the uninstaller with the program running ended with $status, not 3"
[[ $(files_of "$folder") == "$(files_of "$work/old"; echo ./ukloni.exe)" ]] || fail "the uninstaller removed files of the running program"
[[ -n $(value DisplayName) && -f $menu/Belvora.lnk ]] || fail "the uninstaller with the program running removed its entries"
step "install and uninstall refused while it runs"
close_program "$work/program.log"

# belvora.exe goes first: where it cannot be written, nothing else changes.
mv "$folder/belvora.exe" "$work/installed.exe"
mkdir "$folder/belvora.exe"
status=$(silent "$new_setup" /S)
[[ $status == 2 ]] || fail "the installer that could not write belvora.exe ended with $status, not 2"
grep -q "Verzija $older\." "$folder/PROCITAJ.txt" || fail "the installer that could not write belvora.exe replaced PROCITAJ.txt"
[[ $(value DisplayVersion) == "$older" ]] || fail "the installer that could not write belvora.exe changed the uninstall key: $(value DisplayVersion)"
rmdir "$folder/belvora.exe"
mv "$work/installed.exe" "$folder/belvora.exe"
step "a belvora.exe that cannot be written stops the upgrade before any other file"

# A file another program holds open: the uninstaller ends with 2 and keeps
# the entries and itself. The holder, an NSIS program made here, opens the
# installed LICENSE with no sharing at all and keeps it until told to stop.
mkdir "$work/holder"
cat >"$work/holder/holder.nsi" <<'EOF'
Unicode true
Target amd64-unicode
SilentInstall silent
RequestExecutionLevel user
OutFile holder.exe
!include LogicLib.nsh
Section
  System::Call 'kernel32::CreateFileW(w "$LOCALAPPDATA\Programs\Belvora\LICENSE", i 0x80000000, i 0, p 0, i 3, i 0x80, p 0) p.r0'
  ${If} $0 P= -1
    SetErrorLevel 1
    Quit
  ${EndIf}
  FileOpen $2 "$EXEDIR\held" w
  FileClose $2
  ${DoUntil} ${FileExists} "$EXEDIR\stop"
    Sleep 50
  ${Loop}
SectionEnd
EOF
(cd "$work/holder" && makensis -V1 holder.nsi) >&2 || fail "makensis holder.nsi"
"$wine" "$work/holder/holder.exe" </dev/null >>"$work/setup-runs.log" 2>&1 &
holder=$!
for _ in $(seq 100); do
    [[ -f $work/holder/held ]] && break
    kill -0 "$holder" 2>/dev/null || fail "the holder did not open LICENSE"
    sleep 0.1
done
[[ -f $work/holder/held ]] || fail "the holder did not open LICENSE within 10 s"
status=$(uninstall_in_place)
touch "$work/holder/stop"
wait "$holder" || fail "the holder ended with $?"
holder=
[[ $status == 2 ]] || fail "the uninstaller that could not remove LICENSE ended with $status, not 2"
[[ -f $folder/LICENSE && -f $folder/ukloni.exe ]] || fail "the uninstaller that could not remove LICENSE removed it or itself"
entries_kept "$older" || fail "the uninstaller that could not remove LICENSE removed the entries"
step "an uninstall that cannot remove a file keeps the entries"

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
