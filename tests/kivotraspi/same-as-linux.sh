#!/usr/bin/env bash
# kivotra-batch.exe under Wine and the Linux kivotra-batch on the same
# pictures and rectangles: the same lines (the readers' reasons for
# damaged files among them), and the same cut-outs byte for
# byte, names in Japanese and outside the code page among them. Skipped
# (77) when the Linux build is not there.
#   same-as-linux.sh KIVOTRA-BATCH KIVOTRA-BATCH.EXE FIXTURE-DIR OUT-DIR GV-STAND-IN
set -euo pipefail
linux="$1" windows="$2" fixtures="$3" out="$4" gv="$5"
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
# Only the part is decoded and charged: a photo of 4000 x 3000 (46 MiB a
# whole picture) cut within a budget of 24 MiB, with GV off and on (then the
# plug-ins are asked from GV's thread).
budget="$out/budget"
mkdir -p "$budget/linux" "$budget/windows" "$budget/gv"
"$linux" -m 24M -r 100,2000,739,2479 -o "$budget/linux" photo-4000x3000.jpg >"$budget/linux.txt" || true
wine "$windows" --no-gv -m 24M -r 100,2000,739,2479 -o "$budget/windows" photo-4000x3000.jpg \
  | tr -d '\r' >"$budget/windows.txt" || true
wine "$windows" --gv "$gv" -m 24M -r 100,2000,739,2479 -o "$budget/gv" photo-4000x3000.jpg \
  | tr -d '\r' >"$budget/gv.txt" || true
for side in linux windows gv; do
  grep -q '^OK' "$budget/$side.txt" || { echo "budget, $side: $(cat "$budget/$side.txt")"; failed=1; }
done
for side in windows gv; do
  cmp -s "$budget/linux/photo-4000x3000.bmp" "$budget/$side/photo-4000x3000.bmp" ||
    { echo "budget, $side: the cut-out differs"; failed=1; }
done
[ $failed = 0 ] && echo "every cut-out the same on both"
exit $failed
