#!/usr/bin/env bash
# Photos through kivotra.spi: 100 JPEG files of 4000 x 3000 cut to
# 1920 x 1080 at (0, 0). The Windows kivotra-batch under Wine against
# ImageMagick's mogrify run natively, and the plug-in's own decode time per
# file.
# Each contender runs once to warm up and once timed, on the same files.
#   bench/jpeg_bench.sh [win32 build dir, default build/win32]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
spi="$build/src/kivotra.spi"
batch="$build/src/kivotra-batch.exe"
timer="$build/bench/spi_decode.exe"
mogrify=/usr/bin/mogrify
data="$root/build/bench-jpeg"
out="$root/build/bench-jpeg-out"
count=100

[ -f "$spi" ] || { echo "build the win32 preset first (cmake --build --preset win32)" >&2; exit 2; }
# One warm Wine for the whole run, so no start-up is timed.
if [ -z "${KIVOTRA_BENCH_WINE:-}" ]; then
  KIVOTRA_BENCH_WINE=1 exec bash "$root/tools/wine-env.sh" bash "$0" "$@"
fi

if [ "$(find "$data" -name 'photo-*.jpg' 2>/dev/null | wc -l)" -ne $count ]; then
  echo "making $count photos of 4000 x 3000 in $data"
  rm -rf "$data"
  mkdir -p "$data"
  seq 0 $((count - 1)) | xargs -P 4 -I{} sh -c '/usr/bin/convert -size 1000x750 -seed {} \
    plasma:fractal -resize 4000x3000! -attenuate 0.4 +noise Gaussian -quality 90 \
    "$0/photo-$(printf %03d {}).jpg"' "$data"
fi
files=("$data"/photo-*.jpg)
dos_files=("${files[@]/#/Z:}")

source "$root/bench/common.sh"
fresh_output() { rm -rf "$out"; mkdir -p "$out/batch" "$out/mogrify"; sync; }

run_mogrify() { "$mogrify" -path "$out/mogrify" -format bmp -crop 1920x1080+0+0 +repage "${files[@]}"; }
run_mogrify1() { OMP_NUM_THREADS=1 run_mogrify; }
t_mogrify=$(timed run_mogrify)
t_mogrify1=$(timed run_mogrify1)

echo "seconds for $count JPEG photos of 4000 x 3000, cut to 1920 x 1080:"
line "mogrify -crop ($(nproc) threads, native)" "$t_mogrify"
line "mogrify -crop (1 thread, native)" "$t_mogrify1"

if [ -f "$batch" ] && wine "$batch" --help 2>&1 | grep -qi plug; then
  run_batch() { wine "$batch" "$@" -r 0,0,1919,1079 -o "Z:$out/batch" "${dos_files[@]}"; }
  t_batch=$(timed run_batch)
  t_batch1=$(timed run_batch -j 1)
  line "kivotra-batch.exe (Wine)" "$t_batch"
  line "kivotra-batch.exe -j 1 (Wine)" "$t_batch1"
  echo "ratios:"
  ratio "mogrify / kivotra-batch" "$t_mogrify" "$t_batch"
  ratio "mogrify -1 thread / kivotra-batch -j 1" "$t_mogrify1" "$t_batch1"
else
  echo "(kivotra-batch.exe reads no plug-ins: the plug-in's decode alone follows)"
fi
echo "the plug-in's decode alone, under Wine:"
wine "$timer" "Z:$spi" "${dos_files[@]}"
