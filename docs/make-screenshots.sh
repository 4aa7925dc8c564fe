#!/usr/bin/env bash
# Makes docs/main-window.png and docs/info-window.png again, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake -S . -B build/docs -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELTRASAT_BUILD_TESTS=OFF -DVELTRASAT_BUILD_SCREENSHOTS=ON >/dev/null
cmake --build build/docs --target veltrasat_screenshot
QT_QPA_PLATFORM=offscreen build/docs/docs/veltrasat_screenshot docs
