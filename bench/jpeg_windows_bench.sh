#!/usr/bin/env bash
# The same cut on both systems: 6 JPEG photos of 4000 x 3000, 1920 x 1080 at
# the bottom-right corner, -j 1, by the Linux kivotra-batch and by
# kivotra-batch.exe under Wine (through kivotra.spi, which decodes only the
# part), in one run on the same files. Each runs once to warm up, then best
# of three; Wine's own cost is in the Windows figure (its server is warm).
#   bench/jpeg_windows_bench.sh [linux build dir] [win32 build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${1:-$root/build/linux}/src/batch/kivotra-batch"
windows="${2:-$root/build/win32}/src/kivotra-batch.exe"
out="$root/build/bench-jpeg-windows-out"
[ -x "$linux" ] || { echo "build the linux preset first" >&2; exit 2; }
[ -f "$windows" ] || { echo "build the win32 preset first" >&2; exit 2; }
if [ -z "${KIVOTRA_BENCH_WINE:-}" ]; then
  KIVOTRA_BENCH_WINE=1 exec bash "$root/tools/wine-env.sh" bash "$0" "$@"
fi

source "$root/bench/common.sh"
photos="$root/build/bench-jpeg-6"
make_photos "$photos" 6
files=("$photos"/photo-*.jpg)
side=linux
fresh_output() { rm -rf "${out:?}/$side"; mkdir -p "$out/$side"; sync; }
rect=$((4000 - 1920)),$((3000 - 1080)),3999,2999
run_linux() { "$linux" -j 1 -r "$rect" -o "$out/linux" "${files[@]}"; }
run_windows() { wine "$windows" --no-gv -j 1 -r "$rect" -o "Z:$out/windows" "${files[@]/#/Z:}"; }
best() {
  local t b=""
  for _ in 1 2 3; do
    t=$(timed "$@")
    b=$(awk -v a="$t" -v b="$b" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$b"
}

t_linux=$(best run_linux)
side=windows
t_windows=$(best run_windows)
for f in "$out/linux"/*; do
  cmp -s "$f" "$out/windows/${f##*/}" || echo "warning: ${f##*/} differs between the two"
done
echo "seconds for 6 JPEG photos of 4000 x 3000, 1920 x 1080 cut at the bottom-right, -j 1"
echo "(load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores):"
line "kivotra-batch (Linux)" "$t_linux"
line "kivotra-batch.exe (Wine)" "$t_windows"
ratio "Windows / Linux (goal: at most 2)" "$t_windows" "$t_linux"
