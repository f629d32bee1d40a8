#!/usr/bin/env bash
# Pictures through kivotra.spi, in one run: 100 JPEG photos of 4000 x 3000
# cut to 1920 x 1080, and 100 PNG screenshots of 1920 x 1080 cut to
# 640 x 480, both at (0, 0). The Windows kivotra-batch under Wine against
# ImageMagick's mogrify run natively; then, per file, the plug-in's decode
# against the system's codec alone, which tells what the plug-in adds.
# Each contender runs once to warm up and once timed, on the same files.
#   bench/spi_bench.sh [win32 build dir, default build/win32]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
spi="$build/src/kivotra.spi"
batch="$build/src/kivotra-batch.exe"
timer="$build/bench/spi_decode.exe"
mogrify=/usr/bin/mogrify
out="$root/build/bench-spi-out"
count=100

[ -f "$spi" ] || { echo "build the win32 preset first (cmake --build --preset win32)" >&2; exit 2; }
# One warm Wine for the whole run, so no start-up is timed.
if [ -z "${KIVOTRA_BENCH_WINE:-}" ]; then
  KIVOTRA_BENCH_WINE=1 exec bash "$root/tools/wine-env.sh" bash "$0" "$@"
fi

source "$root/bench/common.sh"
photos="$root/build/bench-jpeg"
make_photos "$photos" $count
# A desktop: flat panels, a gradient title bar, lines of text.
screens="$root/build/bench-png"
if [ "$(find "$screens" -name 'screen-*.png' 2>/dev/null | wc -l)" -ne $count ]; then
  echo "making $count screenshots of 1920 x 1080 in $screens"
  rm -rf "$screens"
  mkdir -p "$screens"
  text=()
  for y in $(seq 120 18 1040); do text+=(-annotate "+40+$y" "line $y of a window: files, sizes, dates 2026-12-21 05:45"); done
  /usr/bin/convert -size 1920x1080 xc:'#e8e8e8' \
    \( -size 1920x40 gradient:'#1c4a8c-#6a9ad8' \) -geometry +0+0 -composite \
    -fill white -draw 'rectangle 20,80 1180,1060' -fill '#d0d8e8' -draw 'rectangle 1200,80 1900,1060' \
    -fill black -font /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf -pointsize 13 "${text[@]}" -type TrueColor "PNG24:$screens/screen-000.png"
  for i in $(seq 1 $((count - 1))); do cp "$screens/screen-000.png" "$screens/screen-$(printf %03d "$i").png"; done
fi

fresh_output() { rm -rf "$out"; mkdir -p "$out/batch" "$out/mogrify"; sync; }
have_plugins=false
if [ -f "$batch" ] && wine "$batch" --help 2>&1 | grep -qi plug; then have_plugins=true; fi

# kind, files, crop width, crop height
bench_set() {
  local kind=$1 files=("${@:4}") w=$2 h=$3
  local dos_files=("${files[@]/#/Z:}")
  run_mogrify() { "$mogrify" -path "$out/mogrify" -format bmp -crop "${w}x${h}+0+0" +repage "${files[@]}"; }
  run_mogrify1() { OMP_NUM_THREADS=1 run_mogrify; }
  local t_mogrify t_mogrify1
  t_mogrify=$(timed run_mogrify)
  t_mogrify1=$(timed run_mogrify1)
  echo "seconds for $count $kind, cut to $w x $h:"
  line "mogrify -crop ($(nproc) threads, native)" "$t_mogrify"
  line "mogrify -crop (1 thread, native)" "$t_mogrify1"
  if $have_plugins; then
    run_batch() { wine "$batch" "$@" -r "0,0,$((w - 1)),$((h - 1))" -o "Z:$out/batch" "${dos_files[@]}"; }
    local t_batch t_batch1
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
  echo "the plug-in's decode against the system codec alone, under Wine:"
  wine "$timer" "Z:$spi" "${dos_files[@]}"
}

bench_set "JPEG photos of 4000 x 3000" 1920 1080 "$photos"/photo-*.jpg
echo
bench_set "PNG screenshots of 1920 x 1080" 640 480 "$screens"/screen-*.png
