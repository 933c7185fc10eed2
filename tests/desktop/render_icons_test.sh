#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# icon/render.sh renders every usual hicolor size at its size, and the SVG;
# a second run replaces an earlier one's icons, sizes it no longer renders too.
#   render_icons_test.sh SOURCE_DIR ID
# shellcheck source=tests/desktop/common.sh
source "$(dirname "$0")/common.sh"
source_dir=$1 id=$2
out="$work/hi color"

mkdir -p "$out/20x20/apps"
echo stale >"$out/20x20/apps/$id.png"
echo other >"$out/20x20/apps/other.png"
bash "$source_dir/icon/render.sh" hicolor "$out" "$id"
bash "$source_dir/icon/render.sh" hicolor "$out" "$id"

for size in 16 22 24 32 48 64 128 256 512; do
    icon="$out/${size}x${size}/apps/$id.png"
    [[ -f $icon ]] || fail "no $icon"
    [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "$icon is $(png_size "$icon"), not ${size}x${size}"
done
cmp "$source_dir/icon/belvora.svg" "$out/scalable/apps/$id.svg" || fail "the scalable icon is not icon/belvora.svg"
[[ ! -e "$out/20x20/apps/$id.png" ]] || fail "an icon of an earlier run is left"
[[ -f "$out/20x20/apps/other.png" ]] || fail "an icon of another name was removed"
count=$(find "$out" -type f -name "$id.*" | wc -l)
[[ $count -eq 10 ]] || fail "$count icons rendered, not 9 sizes and the SVG"
echo "icons rendered: 9 sizes and the SVG"
