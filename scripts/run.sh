#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake --preset default -DVELTRASAT_BUILD_TESTS=OFF -DVELTRASAT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build --preset default --target veltrasat
exec build/default/app/veltrasat "$@"
