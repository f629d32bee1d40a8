#!/usr/bin/env bash
# Every test: native, under the sanitizers, the fuzzers for a bounded time,
# and the Windows build under Wine and Xvfb. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs="${KIVOTRA_JOBS:-$(nproc)}"  # a shared machine may give fewer
start=$SECONDS

# Warnings fail the build here, whatever a developer's own builds allow.
werror=-DKIVOTRA_WERROR=ON

for preset in linux sanitize; do
  cmake --preset "$preset" "$werror" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

cmake --preset fuzz "$werror" >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash tools/fuzz.sh build/fuzz "${KIVOTRA_FUZZ_SECONDS:-30}"

cmake --preset win32 "$werror" >/dev/null
cmake --build --preset win32 -j "$jobs"
# The window tests time what a person would see (a click held, a steady
# rate); on a loaded machine one may miss once, so a failed one runs again.
bash tools/wine-env.sh ctest --preset win32 -j "$jobs" --repeat until-pass:2

echo "all tests done in $((SECONDS - start)) s"
