#!/usr/bin/env bash
# One large GIF as a whole process: kivotra-batch cutting a small rectangle
# out of a 4000 x 3000 single-frame GIF (8 MB) against giflib's DGifSlurp
# with the palette expanded, plain and interlaced. Process start, reading,
# page faults and exit all count. Best of several runs of each, alternating.
#   bench/gif_process_bench.sh [build dir, default build/linux] [runs, default 7]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
runs="${2:-7}"
batch="$build/src/batch/kivotra-batch"
contender="$build/bench/gif_process"
data="$root/build/bench-gif"
out="$root/build/bench-gif-out"

[ -x "$batch" ] && [ -x "$contender" ] || { echo "build kivotra-batch and gif_process first (cmake --build --preset linux)" >&2; exit 2; }
if [ ! -s "$data/plain.gif" ] || [ ! -s "$data/interlaced.gif" ]; then
  mkdir -p "$data"
  "$contender" make "$data"
fi
rm -rf "$out"
mkdir -p "$out"

now() { date +%s%N; }
# Milliseconds of the fastest of $runs runs of the command.
best() {
  local fastest=0 start end took
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    took=$(( (end - start) / 1000 ))
    if [ "$fastest" -eq 0 ] || [ "$took" -lt "$fastest" ]; then fastest=$took; fi
  done
  awk -v us="$fastest" 'BEGIN { printf "%.1f", us / 1000 }'
}

printf '%-12s %12s %12s %8s\n' file "kivotra ms" "giflib ms" ratio
for name in plain interlaced; do
  file="$data/$name.gif"
  cat "$file" >/dev/null  # in the cache for both
  ours=$(best "$batch" -j 1 -r 0,0,99,99 -o "$out" "$file")
  theirs=$(best "$contender" giflib "$file")
  printf '%-12s %12s %12s %8.2f\n' "$name" "$ours" "$theirs" "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { print a / b }')"
done
echo "ratio = giflib time / kivotra-batch time, whole processes"
