#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a built Belvora as a portable program folder in ~/Belvora (or
# $BELVORA_HOME when set), then puts it in the desktop's menu: the menu entry
# and the icons under ~/.local/share, the entry starting the program in that
# folder. Reinstalling replaces the program and the menu entry; the data
# folder "baza" in the program folder is never touched.
#   scripts/install.sh BUILD_DIR
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$1
prefix="${BELVORA_HOME:-$HOME/Belvora}"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd -P)"

cmake --install "$build" --prefix "$prefix"
bash "$prefix/install-menu.sh"
