#!/usr/bin/env bash
# Builds the Windows programs and writes build/kivotra-<version>-win32.zip:
# one folder holding kivotra.exe, kivotra-batch.exe, kivotra.spi, the
# plug-in helper kivotra-spihost.exe, the help page, a read-me and the
# licence, which runs wherever it is unpacked. What goes in is the build's
# install rules (src/CMakeLists.txt). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs="${KIVOTRA_JOBS:-$(nproc)}"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
made=build/package
rm -rf "$made"
cpack --config build/win32/CPackConfig.cmake -B "$made" >/dev/null
zip=$(ls "$made"/kivotra-*-win32.zip)
mv "$zip" build/
rm -rf "$made"
echo "build/$(basename "$zip")"
