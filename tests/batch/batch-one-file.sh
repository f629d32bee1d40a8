#!/usr/bin/env bash
# One file's walk through kivotra-batch.exe, counted in Wine's own trace of
# the file calls: the source's name is resolved once (one full-path
# question of ours) and the file opened once, its attributes never asked;
# the cut-out lands in the folder -o names, here as a bare drive: the
# current folder of that drive.
#   batch-one-file.sh KIVOTRA-BATCH.EXE WORK-DIR
set -euo pipefail
batch="$1" work="$2"
rm -rf "$work"
mkdir -p "$work/src" "$work/out"
/usr/bin/convert -size 300x200 xc:blue -type TrueColor BMP3:"$work/src/pic.dib"
source="Z:$(echo "$work/src/pic.dib" | tr / '\\')"

cd "$work/out"
WINEDEBUG=+file wine "$batch" --no-plugins --no-gv -r 0,0,9,9 -o Z: "$source" \
  >"$work/lines.txt" 2>"$work/trace.txt" || { cat "$work/lines.txt"; exit 1; }

failed=0
count() { grep -cF "$1" "$work/trace.txt" || true; }
quoted="L\"$(echo "$source" | sed 's/\\/\\\\/g')\""
opened=$(count "trace:file:CreateFileW $quoted")
asked=$(count "trace:file:GetFileAttributesW $quoted")
resolved=$(count "trace:file:RtlGetFullPathName_U ($quoted 0 00000000")
[ "$opened" = 1 ] || { echo "source opened $opened times"; failed=1; }
[ "$asked" = 0 ] || { echo "source's attributes asked $asked times"; failed=1; }
[ "$resolved" = 1 ] || { echo "source's name resolved $resolved times"; failed=1; }
[ -f "$work/out/pic.bmp" ] || { echo "no out/pic.bmp: -o Z: did not write into the current folder"; failed=1; }
[ ! -e "$work/src/pic.bmp" ] || { echo "src/pic.bmp written beside the source"; failed=1; }
[ $failed = 0 ] && echo "resolved once, opened once, written into the current folder of Z:"
exit $failed
