#!/usr/bin/env bash
# Window tests on a screen of another DPI: the prefix's LogPixels, which
# Wine reads when a program starts, set for the programs given and put back
# after.
#   dpi-test.sh DPI TEST.EXE GTEST-FILTER [TEST.EXE GTEST-FILTER]...
set -euo pipefail
dpi="$1"
shift
key='HKCU\Control Panel\Desktop'
old=$(wine reg query "$key" /v LogPixels </dev/null 2>/dev/null | tr -d '\r' | awk '/LogPixels/ {print $3}') || true
restore() {
  if [ -n "$old" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((old))" /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$key" /v LogPixels /f </dev/null >/dev/null 2>&1 || true
  fi
}
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
status=0
while [ $# -ge 2 ]; do
  KIVOTRA_EXPECT_DPI="$dpi" wine "$1" --gtest_filter="$2" </dev/null || status=1
  shift 2
done
exit $status
