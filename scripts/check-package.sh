#!/usr/bin/env bash
# Builds the Debian package from the default build, unpacks it into a
# scratch root and checks what a desktop reads from it: the desktop entry
# (desktop-file-validate), the AppStream metainfo (appstreamcli) and the
# package itself (lintian). Fails on the first tool that reports an error.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

build=build/default
app_id=com.example.Veltrasat
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake --preset default
fi
# The package holds only the program and the files of packaging/.
cmake --build "$build" -j2 --target veltrasat veltrasat-decode veltrasat_packaging

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/package")
debs=("$scratch"/package/*.deb)
deb=${debs[0]}
dpkg-deb -x "$deb" "$scratch/root"
share=$scratch/root/usr/share

failed=0
check() {
    echo "== $*"
    if ! "$@"; then
        echo "FAILED: $1"
        failed=1
    fi
}

check desktop-file-validate "$share/applications/$app_id.desktop"
check appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
lintian_options=(--fail-on error --display-info)
if [[ $(id -u) -eq 0 ]]; then
    lintian_options+=(--allow-root)
fi
check lintian "${lintian_options[@]}" "$deb"

# The entry's program and icon must be in the package, at the theme's
# required size and as a drawing.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$share/applications/$app_id.desktop")
icon=$(sed -n 's/^Icon=//p' "$share/applications/$app_id.desktop")
for file in "$scratch/root/usr/bin/$exec_name" \
    "$share/icons/hicolor/48x48/apps/$icon.png" \
    "$share/icons/hicolor/scalable/apps/$icon.svg"; do
    if [[ ! -f $file ]]; then
        echo "FAILED: missing ${file#"$scratch/root"}"
        failed=1
    fi
done

if ((failed)); then
    exit 1
fi
echo "Package $(basename "$deb") passes its checks."
