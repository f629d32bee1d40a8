#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a bounded time on its corpus
# (tests/fuzz/corpus/NAME: seeds and every input that once failed).
set -euo pipefail
build="$1"; seconds="${2:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
  # Conformance files seed the fuzzers too; they are read, never written.
  case "$name" in
    fuzz_bmp) extra="$root/../shared/conformance/bmpsuite" ;;
    fuzz_gif) extra="$root/../shared/conformance/gif-suite" ;;
    *) extra="" ;;
  esac
  work=$(mktemp -d)
  echo "fuzzing $name for $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$work/" "$work" "$corpus" ${extra:+"$extra"} >"$work/log" 2>&1; then
    tail -40 "$work/log"
    echo "$name FAILED; the failing input is in $work (add it to $corpus)"
    status=1
  fi
done
exit $status
