#!/usr/bin/env bash
# The window's Run against kivotra-batch -j 1, both under Wine, in one run
# on the same 200 bitmap files of 1920 x 1080 at 24 bits, cut to the
# window's default 640 x 480. The window is driven from outside by
# window_driver and timed on the user's whole way: the names pasted (as a
# drop adds them), the output folder typed, Run clicked, until the last
# cut-out is whole; kivotra-batch.exe as a whole process.
# Each contender runs once to warm up, then three times in turn; the best
# time of each counts, as the machine may be busy with other work.
#   bench/window_bench.sh [win32 build dir, default build/win32]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/win32}" && pwd)"
window="$build/src/kivotra.exe"
batch="$build/src/kivotra-batch.exe"
driver="$build/bench/window_driver.exe"
data="$root/build/bench-data"
out="$root/build/bench-window-out"
count=200

for f in "$window" "$batch" "$driver"; do
  [ -f "$f" ] || { echo "build $f first (cmake --build --preset win32)" >&2; exit 2; }
done

source "$root/bench/common.sh"
make_frames "$data" $count

winpath() { printf 'Z:%s' "${1//\//\\}"; }
names="$root/build/bench-window-names.txt"
for f in "$data"/frame-*.bmp; do winpath "$f"; printf '\r\n'; done >"$names"

bash "$root/tools/wine-env.sh" bash -s "$window" "$batch" "$driver" "$data" "$out" "$names" <<'INNER'
set -euo pipefail
window=$1 batch=$2 driver=$3 data=$4 out=$5 names=$6
winpath() { printf 'Z:%s' "${1//\//\\}"; }
now() { date +%s.%N; }
fresh() { rm -rf "$out"; mkdir -p "$out"; sync; }
run_batch() {
  fresh
  local start end
  start=$(now)
  wine "$batch" -j 1 -o "$(winpath "$out")" "$data"/frame-*.bmp >/dev/null
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
run_window() {
  fresh
  wine "$driver" "$(winpath "$window")" "$(winpath "$names")" "$(winpath "$out")" | tr -d '\r' | awk '{ print $1; if ($2 != $3) print "only " $2 " of " $3 " rows OK" > "/dev/stderr" }'
}
run_batch >/dev/null
run_window >/dev/null
t_batch=999999 t_window=999999
for run in 1 2 3; do
  b=$(run_batch)
  w=$(run_window)
  printf 'run %d: kivotra-batch.exe %.3f s, kivotra.exe %.3f s\n' "$run" "$b" "$w"
  t_batch=$(awk -v a="$t_batch" -v b="$b" 'BEGIN { print (b < a ? b : a) }')
  t_window=$(awk -v a="$t_window" -v b="$w" 'BEGIN { print (b < a ? b : a) }')
done
echo "seconds for 200 files of 1920 x 1080, cut to 640 x 480, under Wine:"
printf '%-36s %8.3f\n' "kivotra-batch.exe -j 1" "$t_batch" "kivotra.exe paste to last cut-out" "$t_window"
awk -v a="$t_window" -v b="$t_batch" 'BEGIN { printf "%-36s %8.3f\n", "window / kivotra-batch -j 1", a / b }'
INNER
