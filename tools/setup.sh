#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev clang-format
      g++-mingw-w64-i686 mingw-w64-i686-dev
      imagemagick python3 unzip libgif-dev xvfb xauth x11-utils fonts-ipafont-gothic locales strace
      wine wine32:i386 wine64
      pkg-config libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev libvips-tools)
for p in "${pkgs[@]}"; do have "$p" || need+=("$p"); done

if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# Debian packages GoogleTest for the native compiler only: build the same
# sources once for the 32-bit Windows build, where its CMake package is found
# like any other (the toolchain file searches this prefix).
gtest_prefix=/usr/local/i686-w64-mingw32
gtest_stamp="$gtest_prefix/share/googletest-version"
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ "$(cat "$gtest_stamp" 2>/dev/null)" != "$gtest_version" ]; then
  exec 9>/tmp/kivotra-setup-gtest.lock
  flock 9  # checkouts set up side by side build it once
  if [ "$(cat "$gtest_stamp" 2>/dev/null)" != "$gtest_version" ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    root="$(cd "$(dirname "$0")/.." && pwd)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    echo "building GoogleTest for Windows into $gtest_prefix"
    if ! { cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
             -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBUILD_GMOCK=OFF \
             -DCMAKE_INSTALL_PREFIX="$gtest_prefix" &&
           cmake --build "$work" &&
           $SUDO cmake --install "$work"; } >"$work/log" 2>&1; then
      cat "$work/log" >&2
      echo "setup: GoogleTest for Windows did not build" >&2
      exit 1
    fi
    $SUDO mkdir -p "$(dirname "$gtest_stamp")"
    echo "$gtest_version" | $SUDO tee "$gtest_stamp" >/dev/null
  fi
  exec 9>&-
fi
