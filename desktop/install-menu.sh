#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts Belvora in the desktop's menu: the menu entry, its metainfo and the
# icons from this program folder's share/ go to ~/.local/share (or
# $XDG_DATA_HOME), the entry starting the program in this folder. Running it
# again replaces them. It touches nothing in the program folder, so the data
# folder "baza" stays as it is.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd -P)"
program="$here/belvora"
data="${XDG_DATA_HOME:-$HOME/.local/share}"

entries=("$here"/share/applications/*.desktop)
if [[ ${#entries[@]} -ne 1 || ! -f ${entries[0]} ]]; then
    echo "No single menu entry in $here/share/applications" >&2
    exit 1
fi
entry=${entries[0]}
id=$(basename "$entry" .desktop)
if [[ ! -x $program ]]; then
    echo "No program $program" >&2
    exit 1
fi
if [[ $program == *$'\n'* || $program == *$'\r'* ]]; then
    echo "A menu entry cannot start a program whose path has a line break: $program" >&2
    exit 1
fi

# A value of type string: a backslash is written doubled.
string_value() {
    local s=$1
    printf '%s' "${s//\\/\\\\}"
}

# The program as the one argument of Exec: in double quotes, with ", `, $ and
# \ escaped inside them, then written as a string value; % is doubled so that
# no part of the path is taken for a field code.
exec_value() {
    local s=$1
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    s=${s//\$/\\\$}
    s=$(string_value "\"$s\"")
    printf '%s' "${s//%/%%}"
}

# The icons: those of this name left from an earlier install go first.
rm -f "$data"/icons/hicolor/*/apps/"$id".png "$data"/icons/hicolor/*/apps/"$id".svg
(cd "$here/share/icons" && find hicolor -type f -path "*/apps/$id.*") | while IFS= read -r icon; do
    mkdir -p "$(dirname "$data/icons/$icon")"
    cp "$here/share/icons/$icon" "$data/icons/$icon"
done
mkdir -p "$data/icons/hicolor"
touch "$data/icons/hicolor"

mkdir -p "$data/metainfo"
cp "$here/share/metainfo/$id.metainfo.xml" "$data/metainfo/$id.metainfo.xml"

# The menu entry, written whole beside its place and then moved there.
mkdir -p "$data/applications"
target="$data/applications/$id.desktop"
while IFS= read -r line || [[ -n $line ]]; do
    case $line in
        Exec=*) printf 'Exec=%s\n' "$(exec_value "$program")" ;;
        TryExec=*) printf 'TryExec=%s\n' "$(string_value "$program")" ;;
        *) printf '%s\n' "$line" ;;
    esac
done <"$entry" >"$target.new"
mv -f "$target.new" "$target"

if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data/applications" || true
fi
echo "Menu entry: $target"
