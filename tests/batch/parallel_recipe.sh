#!/usr/bin/env bash
# The README's GNU parallel recipe, run as it is written there: four shards
# of one folder at once into one output folder, then run again as a re-run
# of lost shards would be.
set -euo pipefail
readme="$1" batch_dir="$2" samples="$3"
recipe=$(grep -m1 '^    parallel .*kivotra-batch' "$readme" | sed 's/^    //')
[ -n "$recipe" ] || { echo "no parallel recipe in $readme"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos/2026/may"
cp "$samples"/* "$work/photos/"
cp "$samples"/*.bmp "$work/photos/2026/may/"
cd "$work"
export PATH="$batch_dir:$PATH"

eval "$recipe" > first.txt
count=$(find photos -type f | wc -l)
# Every picture once, over all shards, and once on disk.
[ "$(wc -l < first.txt)" -eq "$count" ] || { echo "lines:"; cat first.txt; exit 1; }
[ "$(cut -f2 first.txt | sort -u | wc -l)" -eq "$count" ] || { echo "a file twice"; exit 1; }
[ "$(grep -c '^OK' first.txt)" -eq "$count" ] || { cat first.txt; exit 1; }
[ "$(find cut-outs -type f | wc -l)" -eq "$count" ] || { find cut-outs; exit 1; }
[ -f cut-outs/2026/may/poster-4bit.bmp ] || { find cut-outs; exit 1; }

# Again: nothing is written twice.
eval "$recipe" > second.txt
[ "$(grep -c $'\tkept$' second.txt)" -eq "$count" ] || { cat second.txt; exit 1; }
echo "parallel recipe: $count pictures in 4 shards, each once"
