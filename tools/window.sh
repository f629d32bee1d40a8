#!/usr/bin/env bash
# Builds the Windows program and opens it under Wine.
# Without a display, or with --screenshot FILE, it runs on a private Xvfb,
# waits for the main window, saves a PNG of it (build/kivotra-window.png
# unless FILE is given) and closes the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

shot=""
if [ "${1:-}" = "--screenshot" ]; then
  shot="${2:?usage: tools/window.sh [--screenshot FILE]}"
fi

bash tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j 8
exe="$root/build/win32/src/kivotra.exe"

if [ -z "$shot" ] && [ -n "${DISPLAY:-}" ]; then
  exec bash tools/wine-env.sh wine "$exe"
fi
shot="${shot:-$root/build/kivotra-window.png}"
mkdir -p "$(dirname "$shot")"

capture() {
  local exe="$1" shot="$2" pid="" window=""
  wine "$exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 150); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Kivotra"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    echo "the main window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 1.5  # let it paint
  local geometry
  geometry=$(xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { printf "%dx%d+%d+%d", w, h, x, y }')
  import -window root -crop "$geometry" +repage "$shot"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "screenshot: $shot ($geometry)"
}
export -f capture
DISPLAY="" bash tools/wine-env.sh bash -c 'capture "$0" "$1"' "$exe" "$shot"
