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
# A photo whose whole picture does not fit a budget its cut-out fits.
$im -size 4000x3000 gradient:navy-orange -quality 85 photo-4000x3000.jpg
# Names in Japanese and with a letter outside the code page (932).
cp big-jpg-baseline.jpg 'big-写真-ŝ.jpg'
cp webp-lossy.webp 'ŝ-写.webp'

# Kinds the public test suites hold (held to the Linux build by
# same-as-linux.sh): TIFF samples of every size and kind, premultiplied and
# planar alpha, a fax with a bad code word; an animated WebP; icons whose
# pictures are as large as each other or carry a colour profile; a GIF whose
# one frame has disposal 2 and one with a stray zero byte; OS/2 RLE24 and
# 16-bit bit-field bitmaps.
$im big.png -depth 16 -define quantum:format=floating-point -compress Zip kinds-half.tif
$im big.png -colorspace Gray -depth 32 -define quantum:format=floating-point -compress Zip \
  kinds-float-grey.tif
$im big.png -depth 4 kinds-rgb4.tif
$im big.png -depth 4 -interlace Plane -define tiff:rows-per-strip=9 kinds-rgb4-planes.tif
$im big.png -depth 12 -interlace Plane -define tiff:tile-geometry=64x64 kinds-rgb12-planes-tiles.tif
$im big.png -depth 12 -define tiff:tile-geometry=64x64 kinds-rgb12-tiles.tif
$im big.png -depth 16 -colorspace CMYK kinds-cmyk16.tif
$im big.png \( big.png -colorspace Gray -fx 'i/w' \) -alpha off -compose CopyOpacity -composite \
  -depth 8 -define tiff:alpha=associated kinds-associated.tif
alpha -depth 8 -interlace Plane kinds-planes-alpha.tif
alpha -colorspace Gray -depth 4 -define tiff:alpha=unspecified kinds-grey4-extra.tif
$im big.png -colorspace Gray -threshold 50% -depth 1 -compress Group4 kinds-fax.tif
$im -size 60x40 -seed 5 plasma:fractal \( -size 20x10 xc:blue \) \( -size 16x12 xc:'#30C060' \) \
  -define webp:lossless=true -dispose Background -delay 10 kinds-webp-animated.webp
$im base.png +dither -colors 64 kinds-gif.gif
$im base.png -depth 8 ppm:kinds.ppm
python3 - <<'PY'
import struct
gif = bytearray(open('kinds-gif.gif', 'rb').read())
control = gif.find(b'\x21\xf9\x04')
if control < 0:  # a control block of its own before the image
    image = gif.find(b'\x2c', 13 + 3 * (2 << (gif[10] & 7)))
    gif[image:image] = b'\x21\xf9\x04\x08\x00\x00\x00\x00'
else:
    gif[control + 3] = (gif[control + 3] & ~0x1C) | 0x08
open('kinds-gif-disposal2.gif', 'wb').write(gif)
open('kinds-gif-stray-zero.gif', 'wb').write(gif[:-1] + b'\x00\x3b')

data = open('kinds.ppm', 'rb').read()
magic, width, height, top, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
def pixel(x, y):
    r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
    return r, g, b
def bitmap(name, header, body):
    offset = 14 + len(header)
    open(name, 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(body), 0, 0, offset) +
                           header + body)
# OS/2 RLE24: a run of two, then the rest of each row as absolute pixels.
rle = b''
for y in reversed(range(height)):
    r, g, b = pixel(0, y)
    rle += bytes([2, b, g, r])
    rest = b''.join(bytes(reversed(pixel(x, y))) for x in range(2, width))
    rle += bytes([0, width - 2]) + rest + (b'\0' if len(rest) % 2 else b'')
    rle += b'\0\0'
rle += b'\0\1'
bitmap('kinds-bmp-rle24.bmp', struct.pack('<IiiHHII', 64, width, height, 1, 24, 4, len(rle)) +
       bytes(64 - 24), rle)
# 16 bits of 1-bit red, 9-bit green, 2-bit blue.
masks = (0x0800, 0x01FF, 0x0600)
def field(mask, level):
    low = (mask & -mask).bit_length() - 1
    bits = bin(mask).count('1')
    return (level * ((1 << bits) - 1) + 127) // 255 << low
stride = (2 * width + 3) & ~3
rows = b''
for y in reversed(range(height)):
    row = b''.join(struct.pack('<H', sum(field(m, v) for m, v in zip(masks, pixel(x, y))))
                   for x in range(width))
    rows += row + bytes(stride - len(row))
bitmap('kinds-bmp-masks16.bmp', struct.pack('<IiiHHIIiiII', 40, width, height, 1, 16, 3,
                                             len(rows), 2835, 2835, 0, 0) +
       struct.pack('<III', *masks), rows)

# Icons: a 4-bit grey and a 24-bit picture of one size, the 24-bit one
# with a colour profile between its colour rows and its mask.
def icon_picture(bits, profile=0):
    size = 124 if profile else 40
    header = struct.pack('<IiiHHIIiiII', size, width, 2 * height, 1, bits, 0, 0, 0, 0, 0, 0)
    if profile:
        header += bytes(16) + b'DEBM' + bytes(124 - 40 - 20)
    table = b''.join(bytes([17 * i, 17 * i, 17 * i, 0]) for i in range(16)) if bits == 4 else b''
    stride = ((width * bits + 31) // 32) * 4
    rows = b''
    for y in reversed(range(height)):
        if bits == 4:
            levels = [sum(pixel(x, y)) // 3 // 17 for x in range(width)] + [0]
            row = bytes(levels[k] << 4 | levels[k + 1] for k in range(0, width, 2))
        else:
            row = b''.join(bytes(reversed(pixel(x, y))) for x in range(width))
        rows += row + bytes(stride - len(row))
    mask_stride = ((width + 31) // 32) * 4
    mask = b''.join(bytes([0xF0 if y < 3 else 0]) + bytes(mask_stride - 1)
                    for y in reversed(range(height)))
    body = header + table + rows
    if profile:
        at = len(body)
        body = body[:112] + struct.pack('<II', at, profile) + body[120:]
        body += bytes((0xA5 ^ i) & 255 for i in range(profile))
    return body + mask
def icon(name, pictures):
    out = struct.pack('<HHH', 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for p in pictures:
        out += struct.pack('<BBBBHHII', width, height, 0, 0, 1, 32, len(p), offset)
        offset += len(p)
    open(name, 'wb').write(out + b''.join(pictures))
icon('kinds-ico-deepest.ico', [icon_picture(4), icon_picture(24)])
icon('kinds-ico-profile.ico', [icon_picture(24, 300)])
PY
python3 - <<'PY'
fax = bytearray(open('kinds-fax.tif', 'rb').read())
for i in range(60, 70):
    fax[i] ^= 0x5A  # inside the strip, written first: a bad code word
open('kinds-fax.tif', 'wb').write(fax)
PY
rm kinds.ppm
