#!/usr/bin/env bash
# kivotra-batch against vips crop and ImageMagick on 20 TIFF pictures of
# 4000 x 3000 (Deflate), tiled (256 x 256) and in strips of 16 rows, cut to
# 640 x 480 at (0, 0) and at the bottom-right corner, in one run.
#   bench/tiff_bench.sh [LINUX-BUILD]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
batch="$build/src/batch/kivotra-batch"
out="$root/build/bench-tiff-out"
data="$root/build/bench-tiff"
count=20
w=640 h=480

[ -x "$batch" ] || { echo "build the linux preset first (cmake --build --preset linux)" >&2; exit 2; }
command -v vips >/dev/null || { echo "vips is missing: run tools/setup.sh" >&2; exit 2; }
source "$root/bench/common.sh"
fresh_output() { rm -rf "$out"; mkdir -p "$out"; sync; }

if [ "$(find "$data" -name '*-[0-9]*.tif' 2>/dev/null | wc -l)" -ne $((2 * count)) ]; then
  echo "making $count tiled and $count striped TIFF pictures in $data"
  rm -rf "$data"
  mkdir -p "$data"
  /usr/bin/convert -size 4000x3000 -seed 3 plasma:fractal -attenuate 0.3 +noise Gaussian -depth 8 \
    -define tiff:tile-geometry=256x256 -compress Zip "$data/tiled.tif"
  /usr/bin/convert "$data/tiled.tif" -define tiff:rows-per-strip=16 -compress Zip "$data/strips.tif"
  for i in $(seq -w 1 $count); do
    cp "$data/tiled.tif" "$data/tiled-$i.tif"
    cp "$data/strips.tif" "$data/strips-$i.tif"
  done
fi

bench_at() {
  local layout=$1 where=$2 left=$3 top=$4
  local files=("$data/$layout"-[0-9]*.tif)
  run_batch() { "$batch" "$@" -r "$left,$top,$((left + w - 1)),$((top + h - 1))" -o "$out" "${files[@]}"; }
  run_vips() { for f in "${files[@]}"; do vips crop "$f" "$out/$(basename "$f" .tif).ppm" "$left" "$top" $w $h; done; }
  run_mogrify() { /usr/bin/mogrify -path "$out" -format bmp -crop "${w}x${h}+$left+$top" +repage "${files[@]}"; }
  local t_batch1 t_vips t_mogrify
  t_batch1=$(timed run_batch -j 1)
  t_vips=$(timed run_vips)
  t_mogrify=$(timed run_mogrify)
  echo "seconds for $count $layout TIFF pictures of 4000 x 3000, $w x $h cut at $where:"
  line "kivotra-batch -j 1" "$t_batch1"
  line "vips crop (a process a file)" "$t_vips"
  line "mogrify -crop" "$t_mogrify"
  echo "ratios:"
  ratio "vips / kivotra-batch -j 1" "$t_vips" "$t_batch1"
  ratio "mogrify / kivotra-batch -j 1" "$t_mogrify" "$t_batch1"
}

for layout in tiled strips; do
  bench_at "$layout" "(0, 0)" 0 0
  bench_at "$layout" "the bottom-right corner" $((4000 - w)) $((3000 - h))
  echo
done
