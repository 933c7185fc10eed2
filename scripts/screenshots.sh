#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the five pages of the window and the visit editor, offscreen from
# the real window over made-up clients, into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
cmake -S . -B build/dev -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/dev --target belvora_screenshots
QT_QPA_PLATFORM=offscreen build/dev/tests/screenshots/belvora_screenshots docs/screenshots
