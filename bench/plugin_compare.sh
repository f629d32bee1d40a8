#!/usr/bin/env bash
# Builds of kivotra-batch.exe set against each other on a loaded machine:
# every round runs each case once per contender, one after another, and
# the best and the median of the rounds are given. Cases: big100 (100 PNG
# screenshots of 1920 x 1080, -j 1), big100j8 (the same at -j 8), small100
# (100 PNG files of 64 x 64, -j 1), j1 and j8 (the first 30 screenshots at
# -j 1 and -j 8); all cut to 640 x 480. A contender named mogrify is ImageMagick's, for comparison.
#   bench/plugin_compare.sh ROUNDS "CASE..." -- NAME=kivotra-batch.exe|mogrify ...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${KIVOTRA_BENCH_WINE:-}" ]; then
  KIVOTRA_BENCH_WINE=1 exec bash "$root/tools/wine-env.sh" bash "$0" "$@"
fi
rounds=$1; cases=$2; shift 3
data=$root/build/bench-compare; out=$root/build/bench-compare-out
mkdir -p "$data"
if [ "$(ls $data/big-*.png 2>/dev/null | wc -l)" -ne 100 ]; then
  seq 0 99 | xargs -P 4 -I{} sh -c '/usr/bin/convert -size 1920x1080 gradient:"#f0f0f0"-"#3060a0" \
    -fill "#204080" -draw "rectangle 0,0 1919,40" -fill white -draw "rectangle 80,120 1200,900" \
    -seed {} -fill "#c04020" -draw "circle 1500,600 1500,{}0" PNG24:"$0/big-$(printf %03d {}).png"' "$data"
  seq 0 99 | xargs -P 4 -I{} sh -c '/usr/bin/convert -size 64x64 -seed {} plasma:fractal PNG24:"$0/small-$(printf %03d {}).png"' "$data"
fi
big=(); for f in $data/big-*.png; do big+=("Z:$f"); done
small=(); for f in $data/small-*.png; do small+=("Z:$f"); done
b30=("${big[@]:0:30}")
declare -A times
run() { # case contender exe
  local c=$1 exe=$2 s e
  rm -rf "$out"; mkdir -p "$out"
  case $c in
    big100) set -- -j 1 "${big[@]}";;
    big100j8) set -- -j 8 "${big[@]}";;
    small100) set -- -j 1 "${small[@]}";;
    j1) set -- -j 1 "${b30[@]}";;
    j8) set -- -j 8 "${b30[@]}";;
  esac
  s=$(date +%s.%N)
  if [ "$exe" = mogrify ]; then local a=("${@:3}"); /usr/bin/mogrify -path "$out" -format bmp -crop 640x480+0+0 +repage "${a[@]#Z:}" 2>/dev/null
  else wine "$exe" --no-gv -r 0,0,639,479 -o "Z:$out" "$@" >/dev/null; fi
  e=$(date +%s.%N); awk -v a=$s -v b=$e 'BEGIN{printf "%.3f", b-a}'
}
for c in $cases; do for kv in "$@"; do n=${kv%%=*}; x=${kv#*=}; run $c $x >/dev/null; done; done  # warm
for r in $(seq $rounds); do
  for c in $cases; do for kv in "$@"; do n=${kv%%=*}; x=${kv#*=}
    t=$(run $c $x); times[$c.$n]="${times[$c.$n]:-} $t"; done; done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for c in $cases; do for kv in "$@"; do n=${kv%%=*}
  echo "$c $n: $(echo ${times[$c.$n]} | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END{printf "best %.3f median %.3f (n=%d)", a[1], a[int((NR+1)/2)], NR}')"
  done; done
