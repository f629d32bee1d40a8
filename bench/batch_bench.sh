#!/usr/bin/env bash
# The batch clip against ImageMagick and against merely reading the files:
# 200 bitmap files of 1920 x 1080 at 24 bits, cut to 1280 x 720 at (0, 0).
# Each contender runs once to warm up and once timed, in one run, on the
# same files in a warm cache, writing into an empty folder.
#   bench/batch_bench.sh [build dir, default build/linux]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
batch="$build/src/batch/kivotra-batch"
mogrify=/usr/bin/mogrify  # ImageMagick's own, whatever else is on PATH
data="$root/build/bench-data"
out="$root/build/bench-out"
count=200

[ -x "$batch" ] || { echo "build kivotra-batch first (cmake --build --preset linux)" >&2; exit 2; }

source "$root/bench/common.sh"
make_frames "$data" $count
files=("$data"/frame-*.bmp)
fresh_output() { rm -rf "$out"; mkdir -p "$out/batch" "$out/mogrify"; sync; }

run_batch() { "$batch" "$@" -r 0,0,1279,719 -o "$out/batch" "${files[@]}"; }
run_mogrify() { "$mogrify" -path "$out/mogrify" -crop 1280x720+0+0 "${files[@]}"; }
run_cat() { cat "${files[@]}" >/dev/null; }

t_batch=$(timed run_batch)
t_batch1=$(timed run_batch -j 1)
t_mogrify=$(timed run_mogrify)
t_cat=$(timed run_cat)

echo "seconds for $count files of 1920 x 1080, cut to 1280 x 720:"
line "kivotra-batch ($(nproc) workers)" "$t_batch"
line "kivotra-batch -j 1" "$t_batch1"
line "mogrify -crop" "$t_mogrify"
line "cat > /dev/null" "$t_cat"
echo "ratios:"
ratio "mogrify / kivotra-batch" "$t_mogrify" "$t_batch"
ratio "mogrify / kivotra-batch -j 1" "$t_mogrify" "$t_batch1"
ratio "kivotra-batch / cat" "$t_batch" "$t_cat"
ratio "kivotra-batch -j 1 / cat" "$t_batch1" "$t_cat"
