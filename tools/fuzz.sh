#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build at once, each for a bounded
# time, on its seeds: tests/fuzz/corpus/ (seeds and every input that once
# failed) and the conformance sets when they are beside the checkout.
#
#   tools/fuzz.sh BUILD [SECONDS]
#
# SECONDS (default $KIVOTRA_FUZZ_SECONDS, else 30) is each target's wall
# time; KIVOTRA_FUZZ_JOBS (default 1) is the number of fuzzing processes per
# target. A failing input is kept with its log in BUILD/fuzz-failures/NAME/;
# all else lives in one temporary folder, removed at the end.
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-${KIVOTRA_FUZZ_SECONDS:-30}}"
jobs="${KIVOTRA_FUZZ_JOBS:-1}"
root="$(cd "$(dirname "$0")/.." && pwd)"
conformance="${KIVOTRA_CONFORMANCE_DIR:-$root/../shared/conformance}"

# The targets write their files where memory is, when the system offers it.
base="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/kivotra-fuzz.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The seed folders of a target that exist here.
seeds() {
  local dirs=()
  case "$1" in
    fuzz_bmp) dirs=("$root/tests/fuzz/corpus/bmp" "$conformance/bmpsuite") ;;
    fuzz_gif) dirs=("$root/tests/fuzz/corpus/gif" "$conformance/gif-suite") ;;
    fuzz_clip) dirs=("$root/tests/fuzz/corpus/bmp" "$root/tests/fuzz/corpus/gif"
                     "$conformance/bmpsuite" "$conformance/gif-suite") ;;
    *) dirs=("$root/tests/fuzz/corpus/${1#fuzz_}") ;;
  esac
  for d in "${dirs[@]}"; do [ -d "$d" ] && echo "$d"; done
  return 0
}

names=()
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus"
  rm -rf "$build/fuzz-failures/$name"  # what an earlier run kept
  mapfile -t dirs < <(seeds "$name")
  fork=()
  [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
  # New inputs go to the first corpus folder, a scratch one: the seeds are
  # only read.
  (cd "$work/$name" &&
    TMPDIR="$work/$name" exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${fork[@]}" -artifact_prefix="$work/$name/" \
      "$work/$name/corpus" "${dirs[@]}" >"$work/$name/log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
echo "fuzzing ${names[*]} for $seconds s, $jobs job(s) each"

status=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    # A single process reports its total at the end; a forking one as it goes.
    runs=$(awk '/^stat::number_of_executed_units:/ {n = $2; s = 1} /^#[0-9]+:/ {f = substr($1, 2) + 0}
                END {print s ? n : f + 0}' "$work/$name/log")
    echo "$name: $runs inputs, no failure"
  else
    kept="$build/fuzz-failures/$name"
    mkdir -p "$kept"
    cp "$work/$name/log" "$kept/"
    find "$work/$name" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
      -o -name 'oom-*' -o -name 'slow-unit-*' \) -exec cp {} "$kept/" \;
    tail -40 "$work/$name/log"
    echo "$name FAILED: the failing input and the log are in $kept" \
      "(add the input to tests/fuzz/corpus once fixed)"
    status=1
  fi
done
pids=()
exit $status
