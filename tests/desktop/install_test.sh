#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/install.sh in a home folder of its own: the program folder goes to
# ~/Belvora or $BELVORA_HOME, the menu entry, metainfo and icons under
# ~/.local/share, and the entry starts that folder's program, also when the
# folder's path has characters the entry must quote. Installing again replaces
# all of it and leaves "baza" as it was.
#   install_test.sh SOURCE_DIR BUILD_DIR ID
# shellcheck source=tests/desktop/common.sh
source "$(dirname "$0")/common.sh"
source_dir=$1 build=$2 id=$3

export HOME="$work/home"
unset BELVORA_HOME XDG_DATA_HOME
data="$HOME/.local/share"
entry="$data/applications/$id.desktop"
mkdir -p "$HOME"

install() {
    bash "$source_dir/scripts/install.sh" "$build" >"$work/install.log" 2>&1 || {
        cat "$work/install.log" >&2
        fail "scripts/install.sh failed"
    }
}

# Starts the menu entry as the desktop would, through GLib, with a stand-in
# for the program that records the path it was started as.
started_path() {
    local program=$1 marker="$work/started"
    rm -f "$marker"
    cp "$program" "$work/program.real"
    # shellcheck disable=SC2016 # $0 is the stand-in's own
    printf '#!/bin/sh\nprintf "%%s" "$0" >"%s"\n' "$marker" >"$program"
    gio launch "$entry" || fail "gio could not start the menu entry"
    for _ in $(seq 50); do
        [[ -s $marker ]] && break
        sleep 0.1
    done
    cp "$work/program.real" "$program"
    [[ -s $marker ]] || fail "the menu entry started nothing"
    cat "$marker"
}

check_installed() {
    local prefix=$1
    [[ -x "$prefix/belvora" && $(head -c 4 "$prefix/belvora") == $'\x7fELF' ]] || fail "no program in $prefix"
    cmp -s "$source_dir/LICENSE" "$prefix/LICENSE" || fail "no LICENSE in $prefix"
    [[ -f "$prefix/PROCITAJ.txt" ]] || fail "no PROCITAJ.txt in $prefix"
    desktop-file-validate "$entry" || fail "the installed entry does not validate"
    [[ $(started_path "$prefix/belvora") == "$prefix/belvora" ]] || fail "the entry does not start $prefix/belvora"
    cmp -s "$source_dir/desktop/$id.metainfo.xml" "$data/metainfo/$id.metainfo.xml" || fail "no metainfo"
    for size in 16 22 24 32 48 64 128 256 512; do
        [[ $(png_size "$data/icons/hicolor/${size}x${size}/apps/$id.png") == "${size}x${size}" ]] ||
            fail "no ${size}x${size} icon"
    done
    cmp -s "$source_dir/icon/belvora.svg" "$data/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"
}

# The default folder, ~/Belvora.
install
check_installed "$HOME/Belvora"

# Again, over data, a damaged program, a changed entry and an icon of a size
# no longer installed.
mkdir -p "$HOME/Belvora/baza"
head -c 9092 /dev/urandom >"$HOME/Belvora/baza/Klijenti.kln"
head -c 4108 /dev/urandom >"$HOME/Belvora/baza/p1.kln"
cp -r "$HOME/Belvora/baza" "$work/baza.before"
echo damaged >"$HOME/Belvora/belvora"
echo "Exec=/elsewhere" >>"$entry"
mkdir -p "$data/icons/hicolor/20x20/apps"
echo stale >"$data/icons/hicolor/20x20/apps/$id.png"
install
check_installed "$HOME/Belvora"
diff -r "$work/baza.before" "$HOME/Belvora/baza" || fail "installing again changed baza"
[[ ! -e "$data/icons/hicolor/20x20/apps/$id.png" ]] || fail "an icon of an earlier install is left"
[[ $(grep -c '^Exec=' "$entry") -eq 1 ]] || fail "the entry was not replaced"

# A folder of one's own: the entry now starts its program, and is still the
# only one.
export BELVORA_HOME="$work/Moj Belvora"
install
check_installed "$BELVORA_HOME"
[[ $(find "$data/applications" -name "*.desktop" | wc -l) -eq 1 ]] || fail "more than one menu entry"

# The folder moved to a path the entry must quote, and its install-menu.sh
# run there, as after unpacking the archive. (GLib, which starts the entry
# here, does not find a program whose path has a %, though the entry writes
# it as %%.)
moved="$work/Moj \"program\" \$HOME \`x\` \\ it's"
cp -a "$BELVORA_HOME" "$moved"
bash "$moved/install-menu.sh" >/dev/null || fail "install-menu.sh failed in $moved"
check_installed "$moved"
echo "installed: $HOME/Belvora, $BELVORA_HOME and $moved"
