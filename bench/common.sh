# Pieces the benchmark scripts share; sourced, not run.

now() { date +%s.%N; }

# Seconds of the second of two runs; `fresh_output` (the caller's) empties
# the output folder before each, outside the timing.
timed() {
  local start end
  fresh_output
  "$@" >/dev/null
  fresh_output
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

line() { printf '%-40s %8.3f\n' "$1" "$2"; }
ratio() { line "$1" "$(awk -v a="$2" -v b="$3" 'BEGIN { print a / b }')"; }

# COUNT bitmap files of 1920 x 1080 at 24 bits in DATA, frame-NNN.bmp,
# made once.
make_frames() {
  local data=$1 count=$2
  [ "$(find "$data" -name 'frame-*.bmp' 2>/dev/null | wc -l)" -eq "$count" ] && return
  echo "making $count test pictures in $data"
  rm -rf "$data"
  mkdir -p "$data"
  /usr/bin/convert -size 1920x1080 -seed 3 plasma:fractal -type TrueColor BMP3:"$data/frame-000.bmp"
  for i in $(seq 1 $((count - 1))); do cp "$data/frame-000.bmp" "$data/frame-$(printf %03d "$i").bmp"; done
}

# COUNT JPEG photos of 4000 x 3000 in DATA, photo-NNN.jpg, made once.
make_photos() {
  local data=$1 count=$2
  [ "$(find "$data" -name 'photo-*.jpg' 2>/dev/null | wc -l)" -eq "$count" ] && return
  echo "making $count photos of 4000 x 3000 in $data"
  rm -rf "$data"
  mkdir -p "$data"
  seq 0 $((count - 1)) | xargs -P 4 -I{} sh -c '/usr/bin/convert -size 1000x750 -seed {} \
    plasma:fractal -resize 4000x3000! -attenuate 0.4 +noise Gaussian -quality 90 \
    "$0/photo-$(printf %03d {}).jpg"' "$data"
}
