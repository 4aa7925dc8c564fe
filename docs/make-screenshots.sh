#!/usr/bin/env bash
# Makes docs/main-window.png, docs/info-window.png and
# docs/receiver-window.png again, on a real X server (Xvfb), with the fonts
# a Linux desktop has after scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh docs
cmake -S . -B build/docs -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELTRASAT_BUILD_TESTS=OFF -DVELTRASAT_BUILD_SCREENSHOTS=ON >/dev/null
cmake --build build/docs --target veltrasat_screenshot
QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/docs/docs/veltrasat_screenshot docs
