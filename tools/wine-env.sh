#!/usr/bin/env bash
# Runs a command with a warm Wine prefix of its own and an X display:
# the given one, or a private Xvfb. Japanese locale, so Wine's ANSI code
# page is 932, as on the systems the program is made for.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

xvfb_pid=""
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "wine-env: no X display: Xvfb on $DISPLAY did not start" >&2
    exit 1
  fi
fi

# Wine's background processes must not hold our output pipes open: they get
# a file instead.
log=$(mktemp)
if ! wineboot -i </dev/null >"$log" 2>&1; then
  tail -20 "$log" >&2
  rm -f "$log"
  echo "wine-env: setting up the Wine prefix $WINEPREFIX failed" >&2
  exit 1
fi
rm -f "$log"
# Status 2: a server is up already, which is what we want.
wineserver -p </dev/null >/dev/null 2>&1 || [ $? -eq 2 ] || {
  echo "wine-env: the Wine server for $WINEPREFIX did not start" >&2
  exit 1
}
# Without a window manager, a managed window makes Wine wait 2 s for a
# state change that never comes each time one is hidden or destroyed.
if [ ! -e "$WINEPREFIX/.unmanaged-windows" ]; then
  if ! wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1; then
    echo "wine-env: could not switch off managed windows in $WINEPREFIX" >&2
    exit 1
  fi
  touch "$WINEPREFIX/.unmanaged-windows"
fi
"$@"
