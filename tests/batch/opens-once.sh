#!/usr/bin/env bash
# Each file is opened once on its walk from the command line to its written
# cut-out, whichever reader takes it: counted by inotify, so that what the
# program (or Wine, or a plug-in helper) opens on its behalf counts too.
#   opens-once.sh [--own] FIXTURE-DIR OUT-DIR PROGRAM [ARGUMENT...]
# --own: only what the program reads itself (a bitmap, a GIF).
set -euo pipefail
own=0
[ "$1" = --own ] && { own=1; shift; }
fixtures="$1" out="$2"
shift 2
command -v inotifywait >/dev/null || { echo "no inotifywait (tools/setup.sh installs it)"; exit 77; }
command -v convert >/dev/null || { echo "no ImageMagick"; exit 77; }
rm -rf "$out"
mkdir -p "$out/in" "$out/cut"
# A bitmap, a GIF, and what the codec readers (or kivotra.spi) take; one
# name in Japanese letters and one outside every code page.
cp "$fixtures/bits8.bmp" "$out/in/bits8.bmp"
cp "$fixtures/anim.gif" "$out/in/アニメ.gif"
if [ $own = 0 ]; then
  convert -size 64x48 plasma:fractal -seed 3 "$out/in/base-ü.png"
  convert -size 64x48 plasma:fractal -seed 4 -quality 90 "$out/in/写真.jpg"
  convert -size 64x48 plasma:fractal -seed 5 -compress lzw "$out/in/strips-😀.tif"
fi
files=("$out"/in/*)

inotifywait -m -q -e open --format '%w' "${files[@]}" >"$out/opens.txt" 2>"$out/watch.txt" &
watcher=$!
trap 'kill $watcher 2>/dev/null || true' EXIT
# inotifywait says nothing once its watches are set: give it a moment.
sleep 0.5
"$@" -j 1 -r 0,0,9,9 -o "$out/cut" "${files[@]}" >"$out/lines.txt"
sleep 0.5
kill $watcher
wait $watcher 2>/dev/null || true

failed=0
for f in "${files[@]}"; do
  opens=$(grep -cxF -- "$f" "$out/opens.txt" || true)
  [ "$opens" = 1 ] || { echo "${f##*/}: opened $opens times"; failed=1; }
done
[ "$(tr -d '\r' <"$out/lines.txt" | grep -c '^OK')" = ${#files[@]} ] ||
  { echo "not every file OK:"; cat "$out/lines.txt"; failed=1; }
[ $failed = 0 ] && echo "each of ${#files[@]} files opened once"
exit $failed
