#!/usr/bin/env bash
# kivotra-batch against vips crop, mogrify and tiffcrop on 3 TIFF pictures
# of 8000 x 8000 in Deflate strips (ImageMagick's layout: 32 rows a strip,
# horizontal differencing), cut to 1920 x 1080 at the top-left, the middle
# and the bottom-right, at -j 1 and with every processor (the peers then run
# a process per file, as many at once). Interleaved rounds: each round runs
# every contender once; the median and best of the rounds are given, with
# the load. BEFORE, another build's kivotra-batch, is timed beside ours.
#   bench/tiff_strips_bench.sh [ROUNDS] [LINUX-BUILD] [BEFORE-BATCH]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
build="${2:-$root/build/linux}"
batch="$build/src/batch/kivotra-batch"
before="${3:-}"
out="$root/build/bench-tiff-strips-out"
data="$root/build/bench-tiff-strips"
count=3 size=8000 w=1920 h=1080
jobs=$(nproc)

[ -x "$batch" ] || { echo "build the linux preset first (cmake --build --preset linux)" >&2; exit 2; }
for tool in vips tiffcrop; do
  command -v $tool >/dev/null || { echo "$tool is missing: run tools/setup.sh" >&2; exit 2; }
done

if [ "$(find "$data" -name 'strips-*.tif' 2>/dev/null | wc -l)" -ne $count ]; then
  echo "making $count TIFF pictures of $size x $size in Deflate strips in $data"
  rm -rf "$data"
  mkdir -p "$data"
  /usr/bin/convert -size 2000x2000 -seed 3 plasma:fractal -resize ${size}x${size}! \
    -attenuate 0.3 +noise Gaussian -depth 8 -compress Zip "$data/strips.tif"
  for i in $(seq 1 $count); do cp "$data/strips.tif" "$data/strips-$i.tif"; done
  rm "$data/strips.tif"
fi
files=("$data"/strips-*.tif)

# One contender's run at LEFT,TOP; prints its seconds.
run() {
  local who=$1 left=$2 top=$3 start end
  rm -rf "$out"
  mkdir -p "$out"
  local rect="$left,$top,$((left + w - 1)),$((top + h - 1))"
  start=$(date +%s.%N)
  case $who in
    ours-j1) "$batch" -j 1 -r "$rect" -o "$out" "${files[@]}" ;;
    ours-jN) "$batch" -j "$jobs" -r "$rect" -o "$out" "${files[@]}" ;;
    before-j1) "$before" -j 1 -r "$rect" -o "$out" "${files[@]}" ;;
    before-jN) "$before" -j "$jobs" -r "$rect" -o "$out" "${files[@]}" ;;
    vips-j1 | vips-jN)
      printf '%s\n' "${files[@]}" | xargs -P "$([ $who = vips-j1 ] && echo 1 || echo "$jobs")" \
        -I{} sh -c 'vips crop "$1" "$2/$(basename "$1" .tif).ppm" $3 $4 $5 $6' _ {} "$out" \
        "$left" "$top" $w $h ;;
    mogrify-j1) /usr/bin/mogrify -path "$out" -format bmp -crop "${w}x$h+$left+$top" +repage \
      "${files[@]}" ;;
    mogrify-jN)
      printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} /usr/bin/mogrify -path "$out" \
        -format bmp -crop "${w}x$h+$left+$top" +repage {} ;;
    tiffcrop-j1 | tiffcrop-jN)
      # Zones are counted from 1, corners included.
      printf '%s\n' "${files[@]}" | xargs -P "$([ $who = tiffcrop-j1 ] && echo 1 || echo "$jobs")" \
        -I{} sh -c 'tiffcrop -U px -z $3,$4,$5,$6 "$1" "$2/$(basename "$1")"' _ {} "$out" \
        $((left + 1)) $((top + 1)) $((left + w)) $((top + h)) ;;
  esac >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

contenders=(ours-j1 ours-jN)
[ -n "$before" ] && contenders+=(before-j1 before-jN)
contenders+=(vips-j1 vips-jN mogrify-j1 mogrify-jN tiffcrop-j1 tiffcrop-jN)
declare -A times
positions=("top-left 0 0" "middle $(((size - w) / 2)) $(((size - h) / 2))"
           "bottom-right $((size - w)) $((size - h))")
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for position in "${positions[@]}"; do
  read -r where left top <<<"$position"
  for who in "${contenders[@]}"; do run "$who" "$left" "$top" >/dev/null; done  # warm the cache
  for r in $(seq "$rounds"); do
    for who in "${contenders[@]}"; do
      times[$where.$who]="${times[$where.$who]:-} $(run "$who" "$left" "$top")"
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
best() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | head -1; }
echo "seconds for $count TIFF pictures of $size x $size in Deflate strips, $w x $h cut," \
  "median (best) of $rounds rounds; jN: -j $jobs"
for position in "${positions[@]}"; do
  read -r where _ <<<"$position"
  echo "at the $where:"
  for who in "${contenders[@]}"; do
    printf '  %-14s %7.3f (%.3f)\n' "$who" "$(median "${times[$where.$who]}")" \
      "$(best "${times[$where.$who]}")"
  done
  for j in j1 jN; do
    ours=$(median "${times[$where.ours-$j]}")
    for peer in vips mogrify tiffcrop ${before:+before}; do
      printf '  %-14s %7.2fx\n' "$peer-$j/ours" \
        "$(awk -v a="$(median "${times[$where.$peer-$j]}")" -v b="$ours" 'BEGIN { print a / b }')"
    done
  done
done
