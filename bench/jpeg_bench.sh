#!/usr/bin/env bash
# JPEG photos of 4000 x 3000 cut to 1920 x 1080 by the Linux kivotra-batch,
# which decodes only the rows and columns the cut needs, against `vips crop`
# (one process a file: it has no batch form) and ImageMagick's mogrify, at
# (0, 0) and at the bottom-right corner, in one run. Each contender runs
# once to warm up and once timed, on the same files.
#   bench/jpeg_bench.sh [linux build dir, default build/linux]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
batch="$build/src/batch/kivotra-batch"
out="$root/build/bench-jpeg-out"
count=100
w=1920 h=1080

[ -x "$batch" ] || { echo "build the linux preset first (cmake --build --preset linux)" >&2; exit 2; }
command -v vips >/dev/null || { echo "vips is missing: run tools/setup.sh" >&2; exit 2; }
source "$root/bench/common.sh"
photos="$root/build/bench-jpeg"
make_photos "$photos" $count
files=("$photos"/photo-*.jpg)
fresh_output() { rm -rf "$out"; mkdir -p "$out"; sync; }

# name, left, top
bench_at() {
  local where=$1 left=$2 top=$3
  run_batch() { "$batch" "$@" -r "$left,$top,$((left + w - 1)),$((top + h - 1))" -o "$out" "${files[@]}"; }
  run_vips() { for f in "${files[@]}"; do vips crop "$f" "$out/$(basename "$f" .jpg).ppm" "$left" "$top" $w $h; done; }
  run_mogrify() { /usr/bin/mogrify -path "$out" -format bmp -crop "${w}x${h}+$left+$top" +repage "${files[@]}"; }
  local t_batch t_batch1 t_vips t_mogrify
  t_batch=$(timed run_batch)
  t_batch1=$(timed run_batch -j 1)
  t_vips=$(timed run_vips)
  t_mogrify=$(timed run_mogrify)
  echo "seconds for $count photos of 4000 x 3000, $w x $h cut at $where ($(nproc) cores):"
  line "kivotra-batch" "$t_batch"
  line "kivotra-batch -j 1" "$t_batch1"
  line "vips crop (a process a file)" "$t_vips"
  line "mogrify -crop" "$t_mogrify"
  local fastest
  fastest=$(awk -v a="$t_vips" -v b="$t_mogrify" 'BEGIN { print a < b ? a : b }')
  echo "ratios:"
  ratio "faster of vips, mogrify / kivotra-batch" "$fastest" "$t_batch"
  ratio "vips / kivotra-batch -j 1" "$t_vips" "$t_batch1"
  ratio "mogrify / kivotra-batch -j 1" "$t_mogrify" "$t_batch1"
}

bench_at "(0, 0)" 0 0
echo
bench_at "the bottom-right corner" $((4000 - w)) $((3000 - h))
