#!/usr/bin/env bash
# The package as a user gets it: made by the build's package rules, unpacked
# into a folder whose name has Japanese letters and blanks, and run from
# there: kivotra-batch.exe reads a PNG through the kivotra.spi beside it, and
# resources_test checks the unpacked files and starts kivotra.exe.
#   package-test.sh BUILD-DIR VERSION RESOURCES-TEST.EXE WORK-DIR
set -euo pipefail
build="$1" version="$2" resources_test="$3" work="$4"
name="kivotra-$version-win32"
rm -rf "$work"
mkdir -p "$work"

cpack --config "$build/CPackConfig.cmake" -B "$work/made" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
zip="$work/made/$name.zip"
[ -f "$zip" ] || { echo "no $name.zip made" >&2; ls "$work/made" >&2; exit 1; }

# One folder, and in it exactly what a user needs.
expected="$name/LICENSE.txt
$name/README.txt
$name/kivotra-batch.exe
$name/kivotra-spihost.exe
$name/kivotra.exe
$name/kivotra.html
$name/kivotra.spi"
listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
if [ "$listed" != "$expected" ]; then
  echo "the package holds:" >&2; echo "$listed" >&2
  echo "instead of:" >&2; echo "$expected" >&2
  exit 1
fi

place="$work/展開 した 場所"
mkdir -p "$place"
unzip -q "$zip" -d "$place"
home="$place/$name"

grep -q "$version" "$home/kivotra.html" || { echo "the help page does not name version $version" >&2; exit 1; }
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
  "$build/src/resources/kivotra.manifest"

said=$(cd "$home" && wine ./kivotra-batch.exe --version </dev/null 2>&1 | tr -d '\r')
[ "$said" = "kivotra-batch $version" ] || { echo "kivotra-batch --version said: $said" >&2; exit 1; }

/usr/bin/convert -size 40x30 xc:'#3366cc' -type TrueColor "PNG24:$place/写真 1.png"
/usr/bin/convert -size 40x30 gradient:red-blue -type Palette -colors 16 "BMP3:$place/絵 2.bmp"
lines=$(cd "$place" && wine "$home/kivotra-batch.exe" --no-gv -r 0,0,19,9 -o "出力 先" --mkdir \
  "写真 1.png" "絵 2.bmp" </dev/null 2>&1 | tr -d '\r')
# The names as the console's code page writes them: only the results are compared.
if [ "$(echo "$lines" | cut -f1 | tr '\n' ' ')" != "OK OK " ]; then
  echo "kivotra-batch from the package said:" >&2; echo "$lines" >&2; exit 1
fi
for out in "写真 1.bmp" "絵 2.bmp"; do
  size=$(/usr/bin/identify -format '%wx%h' "$place/出力 先/$out")
  [ "$size" = 20x10 ] || { echo "$out is $size, not 20x10" >&2; exit 1; }
done

KIVOTRA_PROGRAM_FOLDER="$home" wine "$resources_test" </dev/null
