#!/usr/bin/env bash
# Pictures of every depth the plug-in keeps, each with ImageMagick's own
# reading of it beside (NAME.ppm, as shown, 8 bits a sample), and broken files.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
im=/usr/bin/convert

# Odd sizes, so rows need padding at every depth.
$im -size 37x23 -seed 7 plasma:red-blue base.png
$im -size 37x23 -seed 9 plasma:yellow-green -fx 'i/w' base-alpha.png
alpha() { $im base.png base-alpha.png -alpha off -compose CopyOpacity -composite "$@"; }

$im base.png +dither -colors 2 -depth 1 -define png:color-type=3 png-pal1.png
$im base.png +dither -colors 4 -depth 2 -define png:color-type=3 png-pal2.png
$im base.png +dither -colors 9 -define png:color-type=3 -define png:bit-depth=4 png-pal4.png
$im base.png +dither -colors 200 PNG8:png-pal8.png
$im base.png +dither -colors 8 -alpha set -channel A -fx 'i>10?1:0' +channel PNG8:png-pal8-trns.png
$im base.png -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1 png-grey1.png
$im base.png -colorspace Gray -define png:color-type=0 -define png:bit-depth=2 png-grey2.png
$im base.png -colorspace Gray -define png:color-type=0 -define png:bit-depth=4 png-grey4.png
$im base.png -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 png-grey8.png
$im base.png -colorspace Gray -depth 16 -define png:color-type=0 png-grey16.png
$im base.png PNG24:png-rgb24.png
$im base.png -depth 16 PNG48:png-rgb48.png
alpha PNG32:png-rgba32.png
alpha -colorspace Gray -depth 8 -define png:color-type=4 png-greyalpha.png
alpha -depth 16 PNG64:png-rgba64.png
$im base.png -interlace PNG PNG24:png-interlaced.png

$im base.png -colorspace Gray -threshold 50% -type Bilevel -depth 1 tif-bilevel.tif
$im base.png +dither -colors 12 -type Palette -depth 4 tif-pal4.tif
$im base.png +dither -colors 200 -type Palette tif-pal8.tif
$im base.png -colorspace Gray -depth 8 tif-grey8.tif
$im base.png -type TrueColor -depth 8 tif-rgb24.tif
alpha -type TrueColorAlpha -depth 8 tif-rgba32.tif
$im base.png -type TrueColor -depth 16 tif-rgb48.tif
$im base.png -colorspace Gray -depth 16 tif-grey16.tif
$im base.png -compress LZW -type TrueColor -depth 8 tif-lzw.tif

$im base.png -quality 92 jpg-rgb24.jpg
$im base.png -colorspace Gray -quality 92 jpg-grey8.jpg
$im base.png -interlace Plane -quality 92 jpg-progressive.jpg
$im base.png -colorspace CMYK -quality 92 jpg-cmyk.jpg

# An Exif block holding nothing but the orientation tag, put after SOI.
exif_oriented() {  # ORIENTATION SOURCE TARGET
  { head -c 2 "$2"
    printf '\xff\xe1\x00\x22Exif\x00\x00II\x2a\x00\x08\x00\x00\x00\x01\x00'
    printf "\\x12\\x01\\x03\\x00\\x01\\x00\\x00\\x00\\x0$1\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
    tail -c +3 "$2"; } > "$3"
}
for o in 1 2 3 4 5 6 7 8; do exif_oriented $o jpg-rgb24.jpg "jpg-orient$o.jpg"; done
# Larger than the tiles a quarter turn is done in.
$im -size 150x97 -seed 11 plasma:red-blue -quality 92 large.jpg
for o in 1 5 8; do exif_oriented $o large.jpg "jpg-large-orient$o.jpg"; done

$im base.png ico-32.ico
$im base.png -define icon:auto-resize=16,48,32 ico-sizes.ico
$im base.png bmp-rgb24.bmp
$im base.png +dither -colors 50 gif-pal8.gif

for f in png-* tif-* jpg-* ico-32.ico; do $im "$f" -auto-orient -depth 8 "ppm:${f%.*}.ppm"; done
# Of an icon's sizes, the largest.
largest=$(/usr/bin/identify -format '%p %[fx:w*h]\n' ico-sizes.ico | sort -k2 -n | tail -1 | cut -d' ' -f1)
$im "ico-sizes.ico[$largest]" -depth 8 ppm:ico-sizes.ppm

# Broken: cut short, no picture behind a signature, a huge size in a valid header.
head -c 300 png-rgb24.png > broken-short.png
head -c 400 jpg-rgb24.jpg > broken-short.jpg
{ head -c 16 png-rgb24.png; head -c 200 /dev/zero; } > broken-zeros.png
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def png(name, size):
    ihdr = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)
    idat = zlib.compress(b'\0' * 1000)
    open(name, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', idat) + chunk(b'IEND', b''))
png('broken-huge.png', 60000)      # more than a 32-bit process can hold
png('broken-large.png', 16000)     # 768 MB: may be had, but the data is not there
PY
