#!/usr/bin/env bash
# Builds Belvora, installs it as a portable program folder and starts it.
# The program keeps its data in "baza" beside the executable, so it is
# installed outside the build tree, in ~/Belvora (or $BELVORA_HOME when set).
# Reinstalling replaces the program only; the "baza" folder is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run

build=build/release
prefix="${BELVORA_HOME:-$HOME/Belvora}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBELVORA_TESTS=OFF
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"

exec "$prefix/belvora"
