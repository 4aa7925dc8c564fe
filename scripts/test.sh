#!/usr/bin/env bash
# Builds everything and runs every test: once as released, once under the
# address and undefined-behaviour sanitizers; then checks the package.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen

cmake --preset default -DVELTRASAT_BUILD_TESTS=ON -DVELTRASAT_BUILD_BENCHMARKS=ON
cmake --build --preset default
ctest --preset default

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# The Debian package and the files a desktop reads from it.
scripts/check-package.sh
