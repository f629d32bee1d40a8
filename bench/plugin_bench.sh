#!/usr/bin/env bash
# The plug-in path: kivotra-batch.exe under Wine reading PNG files through
# kivotra.spi in its plug-in helpers. 30 screenshots of 1920 x 1080 cut to
# 640 x 480 at -j 1 and -j 8 against ImageMagick's mogrify, and 100 small
# files (start-up and per-call cost). With KIVOTRA_BENCH_BASELINE set to
# another build's kivotra-batch.exe (one that calls plug-ins in its own
# process, say), that one is timed at -j 1 on the same files too.
# Each contender runs once to warm up and once timed.
#   bench/plugin_bench.sh [win32 build dir, default build/win32]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
batch="$build/src/kivotra-batch.exe"
baseline="${KIVOTRA_BENCH_BASELINE:-}"
mogrify=/usr/bin/mogrify
data="$root/build/bench-plugin"
out="$root/build/bench-plugin-out"

[ -f "$batch" ] || { echo "build the win32 preset first (cmake --build --preset win32)" >&2; exit 2; }
# One warm Wine for the whole run, so no start-up of Wine is timed.
if [ -z "${KIVOTRA_BENCH_WINE:-}" ]; then
  KIVOTRA_BENCH_WINE=1 exec bash "$root/tools/wine-env.sh" bash "$0" "$@"
fi

if [ "$(find "$data" -name '*.png' 2>/dev/null | wc -l)" -ne 130 ]; then
  echo "making 30 screenshots of 1920 x 1080 and 100 small pictures in $data"
  rm -rf "$data"
  mkdir -p "$data"
  seq 0 29 | xargs -P 4 -I{} sh -c '/usr/bin/convert -size 1920x1080 gradient:"#f0f0f0"-"#3060a0" \
    -fill "#204080" -draw "rectangle 0,0 1919,40" -fill white -draw "rectangle 80,120 1200,900" \
    -seed {} -fill "#c04020" -draw "circle 1500,600 1500,{}0" PNG24:"$0/screen-$(printf %03d {}).png"' "$data"
  seq 0 99 | xargs -P 4 -I{} sh -c '/usr/bin/convert -size 64x64 -seed {} plasma:fractal \
    PNG24:"$0/small-$(printf %03d {}).png"' "$data"
fi
screens=("$data"/screen-*.png)
smalls=("$data"/small-*.png)

source "$root/bench/common.sh"
fresh_output() { rm -rf "$out"; mkdir -p "$out/batch" "$out/mogrify"; sync; }

run_mogrify() { "$mogrify" -path "$out/mogrify" -format bmp -crop 640x480+0+0 +repage "$@"; }
run_batch() {
  local program=$1
  shift
  wine "$program" --no-gv -r 0,0,639,479 -o "Z:$out/batch" "$@"
}
dos() { local f; for f in "$@"; do printf 'Z:%s\n' "$f"; done; }
mapfile -t dos_screens < <(dos "${screens[@]}")
mapfile -t dos_smalls < <(dos "${smalls[@]}")

t_mogrify=$(timed run_mogrify "${screens[@]}")
t_j1=$(timed run_batch "$batch" -j 1 "${dos_screens[@]}")
t_j8=$(timed run_batch "$batch" -j 8 "${dos_screens[@]}")
t_small=$(timed run_batch "$batch" -j 1 "${dos_smalls[@]}")
echo "seconds for 30 PNG screenshots of 1920 x 1080, cut to 640 x 480:"
line "mogrify -crop ($(nproc) threads, native)" "$t_mogrify"
line "kivotra-batch.exe -j 1 (Wine)" "$t_j1"
line "kivotra-batch.exe -j 8 (Wine)" "$t_j8"
echo "seconds for 100 PNG files of 64 x 64:"
line "kivotra-batch.exe -j 1 (Wine)" "$t_small"
if [ -n "$baseline" ]; then
  t_base=$(timed run_batch "$baseline" -j 1 "${dos_screens[@]}")
  t_base_small=$(timed run_batch "$baseline" -j 1 "${dos_smalls[@]}")
  line "baseline -j 1, screenshots (Wine)" "$t_base"
  line "baseline -j 1, small files (Wine)" "$t_base_small"
fi
echo "ratios:"
ratio "-j 1 / -j 8" "$t_j1" "$t_j8"
ratio "mogrify / kivotra-batch -j 8" "$t_mogrify" "$t_j8"
if [ -n "$baseline" ]; then
  ratio "-j 1 / baseline, screenshots" "$t_j1" "$t_base"
  ratio "-j 1 / baseline, small files" "$t_small" "$t_base_small"
fi
