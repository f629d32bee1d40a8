#!/usr/bin/env bash
# Pictures of every depth the plug-in keeps, each with ImageMagick's own
# reading of it beside (NAME.ppm, as shown, 8 bits a sample), and broken files.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
im=/usr/bin/convert

# Odd sizes, so rows need padding at every depth. The plasma is dark: its
# greys are spread out before a threshold, or nothing is white.
$im -size 37x23 -seed 7 plasma:red-blue base.png
$im -size 37x23 -seed 9 plasma:yellow-green -fx 'i/w' base-alpha.png
alpha() { $im base.png base-alpha.png -alpha off -compose CopyOpacity -composite "$@"; }

# ImageMagick writes two colours that are not black and white at 2 bits: the
# 1-bit palette file is packed here.
$im base.png +dither -colors 2 -depth 8 ppm:two.ppm
python3 - <<'PY'
import struct, zlib
data = open('two.ppm', 'rb').read()
magic, width, height, top, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
colours = sorted({pixels[i:i + 3] for i in range(0, 3 * width * height, 3)})
rows = b''
for y in range(height):
    bits = [colours.index(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)]
    bits += [0] * (-width % 8)
    rows += b'\0' + bytes(sum(b << (7 - i) for i, b in enumerate(bits[k:k + 8])) for k in range(0, len(bits), 8))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
open('png-pal1.png', 'wb').write(b'\x89PNG\r\n\x1a\n' +
    chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 1, 3, 0, 0, 0)) +
    chunk(b'PLTE', b''.join(colours)) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PY
rm two.ppm
$im base.png +dither -colors 4 -depth 2 -define png:color-type=3 png-pal2.png
$im base.png +dither -colors 9 -define png:color-type=3 -define png:bit-depth=4 png-pal4.png
$im base.png +dither -colors 200 PNG8:png-pal8.png
$im base.png +dither -colors 8 -alpha set -channel A -fx 'i>10?1:0' +channel PNG8:png-pal8-trns.png
$im base.png -colorspace Gray -normalize -threshold 50% -define png:color-type=0 -define png:bit-depth=1 png-grey1.png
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

$im base.png -colorspace Gray -normalize -threshold 50% -type Bilevel -depth 1 tif-bilevel.tif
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
# Turned as their files say: PNG by an eXIf chunk after IHDR (which
# ImageMagick does not read: its reference is the upright file turned by
# hand), TIFF by its own tag. Palette pictures of 1, 2 (widened to 4) and 4
# bits among them.
turns=("" -flop "-rotate 180" -flip -transpose "-rotate 90" -transverse "-rotate 270")
tags=(TopLeft TopRight BottomRight BottomLeft LeftTop RightTop RightBottom LeftBottom)
python3 - <<'PY'
import struct, zlib
def exif(o, prefix=b''):
    return prefix + b'MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0' + bytes([o]) + b'\0' * 6
def with_exif(src, dst, data, crc_flip=0, length=None):
    png = open(src, 'rb').read()
    at = 8 + 8 + 13 + 4  # after IHDR
    crc = zlib.crc32(b'eXIf' + data) ^ crc_flip
    size = len(data) if length is None else length
    open(dst, 'wb').write(png[:at] + struct.pack('>I', size) + b'eXIf' + data +
                          struct.pack('>I', crc) + png[at:])
for stem in ('png-rgb24', 'png-pal4', 'png-pal2', 'png-pal1'):
    for o in range(1, 9):
        with_exif(stem + '.png', 'turned-png-%s-%d.png' % (stem[4:], o), exif(o))
# Ones libpng, and so the Linux reader, leaves upright: a wrong CRC, a
# block after "Exif\0\0", a directory past the block's end, the value 9.
# An entry count far larger than the block is read as far as the block goes.
with_exif('png-rgb24.png', 'upright-png-crc.png', exif(6), crc_flip=1)
with_exif('png-rgb24.png', 'upright-png-prefixed.png', exif(6, b'Exif\0\0'))
with_exif('png-rgb24.png', 'upright-png-far.png', b'MM\0\x2a\x7f\xff\xff\xf0' + exif(6)[8:])
with_exif('png-rgb24.png', 'turned-png-count-6.png', exif(6)[:8] + b'\xff\xff' + exif(6)[10:])
with_exif('png-rgb24.png', 'upright-png-nine.png', exif(9))
# Not a picture at all: an eXIf chunk longer than the file, one cut short.
with_exif('png-rgb24.png', 'broken-exif-long.png', exif(6), length=0x7ffffff0)
open('broken-exif-cut.png', 'wb').write(open('turned-png-rgb24-6.png', 'rb').read()[:50])
PY
for o in 1 2 3 4 5 6 7 8; do
  turn=${turns[o - 1]}
  for stem in rgb24 pal4 pal2 pal1; do
    # shellcheck disable=SC2086
    $im "png-$stem.png" $turn -depth 8 "ppm:turned-png-$stem-$o.ppm"
  done
  $im base.png -type TrueColor -depth 8 -orient "${tags[o - 1]}" "turned-tif-rgb24-$o.tif"
  $im base.png +dither -colors 12 -type Palette -depth 4 -orient "${tags[o - 1]}" "turned-tif-pal4-$o.tif"
  $im base.png -colorspace Gray -normalize -threshold 50% -type Bilevel -depth 1 -orient "${tags[o - 1]}" \
    "turned-tif-bilevel-$o.tif"
done
for f in upright-png-*.png; do cp png-rgb24.ppm "${f%.png}.ppm"; done
cp turned-png-rgb24-6.ppm turned-png-count-6.ppm
for f in turned-*.tif; do $im "$f" -auto-orient -depth 8 "ppm:${f%.*}.ppm"; done
# TIFFs that lie: an orientation of 9 (left upright), IFD0 claiming 4000
# entries or lying past the end (no picture).
python3 - <<'PY'
source = open('turned-tif-rgb24-6.tif', 'rb').read()
order = 'little' if source[:2] == b'II' else 'big'
ifd = int.from_bytes(source[4:8], order)
def patched(name, at, value, size):
    data = bytearray(source)
    data[at:at + size] = value.to_bytes(size, order)
    open(name, 'wb').write(data)
for i in range(int.from_bytes(source[ifd:ifd + 2], order)):
    at = ifd + 2 + 12 * i
    if int.from_bytes(source[at:at + 2], order) == 274:
        patched('upright-tif-nine.tif', at + 8, 9, 2)
patched('broken-ifd-count.tif', ifd, 4000, 2)
patched('broken-ifd-far.tif', 4, 0x7ffffff0, 4)
PY
cp tif-rgb24.ppm upright-tif-nine.ppm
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

# Larger pictures for cuts that meet several blocks, strips and tiles, and
# the two kinds of WebP.
$im -size 301x203 -seed 13 plasma:orange-navy -blur 0x1 -depth 8 big.png
$im big.png -quality 90 -sampling-factor 2x2 big-jpg-baseline.jpg
$im big.png -quality 90 -sampling-factor 2x1 -interlace Plane big-jpg-progressive.jpg
$im big.png -colorspace Gray -quality 90 big-jpg-grey.jpg
$im big.png PNG24:big-png-rgb24.png
$im big.png +dither -colors 60 PNG8:big-png-pal8.png
$im big.png -compress LZW -define tiff:rows-per-strip=16 big-tif-lzw-strips.tif
$im big.png -compress Zip -define tiff:tile-geometry=64x64 big-tif-zip-tiles.tif
$im big.png -compress JPEG -quality 90 big-tif-jpeg.tif
$im big.png +dither -colors 100 -type Palette -compress LZW big-tif-pal8.tif
$im big.png -quality 80 big-webp-lossy.webp
$im big.png -define webp:lossless=true big-webp-lossless.webp
$im base.png -quality 80 webp-lossy.webp
alpha -define webp:lossless=true webp-lossless-alpha.webp
