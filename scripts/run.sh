#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Belvora, installs it as a portable program folder with its menu entry
# and starts it. The program keeps its data in "baza" beside the executable,
# so it is installed outside the build tree, in ~/Belvora (or $BELVORA_HOME
# when set); scripts/install.sh does the installing. Reinstalling replaces
# the program and the menu entry only; the "baza" folder is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBELVORA_TESTS=OFF
cmake --build "$build"
bash scripts/install.sh "$build"

exec "${BELVORA_HOME:-$HOME/Belvora}/belvora"
