#!/usr/bin/env bash
# The main job: builds kivotra-batch and cuts the default rectangle
# (0,0,639,479) out of every sample picture into build/out, then lists what
# was written. `tools/run.sh --window` opens the main window instead.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--window" ]; then
  shift
  exec bash tools/window.sh "$@"
fi

bash tools/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j 8 --target kivotra-batch
out=build/out
rm -rf "$out"

echo
echo "kivotra-batch -o $out --mkdir samples/*"
status=0
build/linux/src/batch/kivotra-batch -o "$out" --mkdir samples/* || status=$?

echo
echo "written into $out:"
field() { od -An -t "d$2" -j "$1" -N "$2" "$3" | tr -d ' '; }
for f in "$out"/*.bmp; do
  [ -e "$f" ] || continue
  printf '  %-28s %4s x %-4s %2s bits per pixel\n' "$(basename "$f")" \
    "$(field 18 4 "$f")" "$(field 22 4 "$f")" "$(field 28 2 "$f")"
done
exit $status
