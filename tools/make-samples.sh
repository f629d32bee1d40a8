#!/usr/bin/env bash
# Makes the bundled sample pictures (run once at development time; the
# results are committed). Needs ImageMagick 6.
set -euo pipefail
cd "$(dirname "$0")/../samples"
im=/usr/bin/convert  # an unrelated "convert" may sit earlier on PATH

# A sky, a sun and hills: something to recognise in a cut-out.
$im -size 800x600 gradient:'#1d4f91'-'#f4c987' \
    -fill '#fff2b0' -draw 'circle 600,180 600,250' \
    -fill '#3b6e2f' -draw 'ellipse 200,620 420,200 180,360' \
    -fill '#2b5624' -draw 'ellipse 650,650 380,230 180,360' \
    -fill '#7a4a24' -draw 'rectangle 120,330 150,440' \
    -fill '#2f7d32' -draw 'circle 135,310 135,250' \
    -seed 7 -attenuate 0.4 +noise Uniform \
    -type TrueColor BMP3:landscape-24bit.bmp
# Smaller than the default rectangle: the cut-out shows black beyond it.
$im landscape-24bit.bmp -resize 400x300 -dither FloydSteinberg -colors 256 -type Palette \
    -compress None BMP3:landscape-8bit-small.bmp
# Exactly 640 by 480.
$im landscape-24bit.bmp -resize 640x480 +dither -colors 16 -type Palette \
    -compress None BMP3:poster-4bit.bmp
$im landscape-24bit.bmp -colorspace Gray -dither FloydSteinberg -monochrome -type Bilevel \
    BMP3:lineart-1bit.bmp
# Flat shapes compress well in GIF.
$im -size 800x600 xc:'#f0f0e8' \
    -fill '#c0392b' -draw 'rectangle 40,40 360,300' \
    -fill '#2980b9' -draw 'circle 560,240 560,420' \
    -fill '#27ae60' -draw 'polygon 100,560 300,340 500,560' \
    -fill '#8e44ad' -draw 'rectangle 600,450 780,580' \
    +dither -colors 16 shapes.gif
# A photo and a screenshot, read on Linux by the libraries made for each.
$im landscape-24bit.bmp -quality 85 photo.jpg
$im shapes.gif -define png:color-type=2 -depth 8 screenshot.png
ls -l
