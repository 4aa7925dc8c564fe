#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when they are missing.
# Usage: scripts/install-deps.sh [run|test|docs]
set -euo pipefail

# The fonts the windows ask for (README, "Fonts"): Liberation Sans, and
# Liberation Sans Narrow for the few numbers too wide for their boxes.
# libsndfile reads recordings, liquid-dsp does the decoder's signal work,
# Qt Multimedia listens to the sound card.
packages=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-liberation2 fonts-liberation
    pkg-config libsndfile1-dev libliquid-dev qt6-multimedia-dev)
if [[ "${1:-run}" == docs ]]; then
    # docs/make-screenshots.sh draws the windows on a real X server.
    packages+=(xvfb xauth)
fi
if [[ "${1:-run}" == test ]]; then
    # Google Benchmark for bench/, clang's sanitizer runtimes for the
    # sanitizer build, the offscreen platform needs nothing more. The
    # package check (scripts/check-package.sh) needs dpkg-shlibdeps and the
    # three validators. The fit test also runs under a real X server:
    # xvfb-run starts one (it needs xauth). morse2ascii is the baseline the
    # recording evaluation compares with.
    packages+=(libbenchmark-dev dpkg-dev desktop-file-utils appstream lintian xvfb xauth
        morse2ascii)
    # A private sound server for the receiver's end-to-end test.
    packages+=(pulseaudio pulseaudio-utils)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
((${#missing[@]} == 0)) && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
