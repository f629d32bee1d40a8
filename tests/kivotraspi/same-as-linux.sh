#!/usr/bin/env bash
# kivotra-batch.exe under Wine and the Linux kivotra-batch on the same
# pictures and rectangles: the same lines (the readers' reasons for
# damaged files among them), and the same cut-outs byte for
# byte. Skipped (77) when the Linux build is not there.
#   same-as-linux.sh KIVOTRA-BATCH KIVOTRA-BATCH.EXE FIXTURE-DIR OUT-DIR
set -euo pipefail
linux="$1" windows="$2" fixtures="$3" out="$4"
[ -x "$linux" ] || { echo "no Linux kivotra-batch at $linux"; exit 77; }
rm -rf "$out"
mkdir -p "$out"
cd "$fixtures"
mapfile -t files < <(ls -- *.png *.jpg *.tif *.webp *.ico kinds-*.gif kinds-*.bmp | grep -v '^base')

failed=0
# Inside a small picture; across blocks, strips and tiles of the large
# ones, to their right and bottom edges and beyond; the default rectangle.
for rect in 3,2,22,11 17,9,250,180 130,70,400,300 0,0,639,479; do
  mkdir -p "$out/$rect/linux" "$out/$rect/windows"
  "$linux" -r "$rect" -o "$out/$rect/linux" "${files[@]}" >"$out/$rect/linux.txt" || true
  wine "$windows" --no-gv -r "$rect" -o "$out/$rect/windows" "${files[@]}" \
    | tr -d '\r' >"$out/$rect/windows.txt" || true
  # NG lines among them, with the readers' own reasons.
  diff "$out/$rect/linux.txt" "$out/$rect/windows.txt" || { echo "$rect: other lines"; failed=1; }
  for f in "$out/$rect/linux"/*; do
    name=${f##*/}
    cmp -s "$f" "$out/$rect/windows/$name" || { echo "$rect: $name differs"; failed=1; }
  done
  [ "$(ls "$out/$rect/linux" | wc -l)" -gt 20 ] || { echo "$rect: too few cut-outs"; failed=1; }
done
[ $failed = 0 ] && echo "every cut-out the same on both"
exit $failed
