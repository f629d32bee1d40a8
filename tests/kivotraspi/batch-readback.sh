#!/usr/bin/env bash
# kivotra-batch.exe with nothing but kivotra.spi beside it: every cut-out,
# read back by ImageMagick, holds what ImageMagick reads in the source at
# that place, at the source's depth. GV stays out: other tests run a GV of
# their own.
#   batch-readback.sh KIVOTRA-BATCH.EXE FIXTURE-DIR OUT-DIR
set -euo pipefail
batch="$1" fixtures="$2" out="$3"
im=/usr/bin/convert
rm -rf "$out"
mkdir -p "$out"

# file and the depth its cut-out must have
cases="png-pal1.png 1
png-pal2.png 4
png-pal8.png 8
png-grey8.png 8
png-rgb24.png 24
png-rgba32.png 32
tif-bilevel.tif 1
tif-pal4.tif 4
tif-rgb24.tif 24
jpg-rgb24.jpg 24
jpg-grey8.jpg 8
jpg-orient6.jpg 24
turned-tif-pal4-6.tif 4
turned-tif-bilevel-7.tif 1"

cd "$fixtures"
# shellcheck disable=SC2086
wine "$batch" --no-gv -r 3,2,22,11 -o "$out" $(echo "$cases" | cut -d' ' -f1) broken-short.png \
  | tr -d '\r' >"$out/lines.txt" || true

failed=0
while read -r file depth; do
  stem="${file%.*}"
  if ! grep -q "^OK	$file\$" "$out/lines.txt"; then
    echo "$file: not OK: $(grep "	$file" "$out/lines.txt")"; failed=1; continue
  fi
  got=$(od -An -tu2 -j28 -N2 "$out/$stem.bmp" | tr -d ' ')
  [ "$got" = "$depth" ] || { echo "$file: depth $got, not $depth"; failed=1; }
  $im "$out/$stem.bmp" -depth 8 "ppm:$out/$stem.cut.ppm"
  # A transverse turn leaves a page offset behind: dropped before the crop.
  $im "$file" -auto-orient +repage -crop 20x10+3+2 +repage -depth 8 "ppm:$out/$stem.ref.ppm"
  cmp -s "$out/$stem.cut.ppm" "$out/$stem.ref.ppm" || { echo "$file: pixels differ"; failed=1; }
done <<<"$cases"
grep -q "^NG	broken-short.png	" "$out/lines.txt" || { echo "broken-short.png: not NG"; failed=1; }
[ $failed = 0 ] && echo "every cut-out as ImageMagick reads its source"
exit $failed
