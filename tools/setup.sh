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
      pkg-config libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev libvips-tools libtiff-tools parallel
      dpkg-dev nasm libz-mingw-w64-dev inotify-tools)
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

# The Windows build reads JPEG, PNG, TIFF and WebP with the very libraries the
# Linux build links: Debian's source packages of the installed versions,
# cross-built once as static libraries into the same prefix.
codec_prefix=/usr/local/i686-w64-mingw32
codec_stamp="$codec_prefix/share/kivotra-codecs-version"
codec_sources=(libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev)
codec_version="1 $(dpkg-query -W -f='${source:Package}=${source:Version} ' "${codec_sources[@]}")"
if [ "$(cat "$codec_stamp" 2>/dev/null)" != "$codec_version" ]; then
  exec 9>/tmp/kivotra-setup-codecs.lock
  flock 9
  if [ "$(cat "$codec_stamp" 2>/dev/null)" != "$codec_version" ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    root="$(cd "$(dirname "$0")/.." && pwd)"
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list.d/ &&
       ! grep -qs '^deb-src' /etc/apt/sources.list; then
      # The same mirrors, suites and keys as the binary packages come from.
      if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
          $SUDO tee /etc/apt/sources.list.d/kivotra-deb-src.sources >/dev/null
      else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
          $SUDO tee /etc/apt/sources.list.d/kivotra-deb-src.list >/dev/null
      fi
      $SUDO apt-get update -q
    fi
    codec_work=$(mktemp -d)
    echo "building libjpeg-turbo, libpng, libtiff and libwebp for Windows into $codec_prefix"
    start=$SECONDS
    cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
           -DCMAKE_INSTALL_PREFIX="$codec_prefix" -DBUILD_SHARED_LIBS=OFF
           -DZLIB_LIBRARY=/usr/i686-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/i686-w64-mingw32/include)
    build_one() {  # source package, then its CMake options
      local pkg=$1; shift
      (cd "$codec_work" && apt-get source -q "$pkg") &&
        cmake -S "$(ls -d "$codec_work/$(echo "$pkg" | cut -d= -f1)"-*/ | head -1)" -B "$codec_work/build-${pkg%%=*}" \
              "${cross[@]}" "$@" &&
        cmake --build "$codec_work/build-${pkg%%=*}" &&
        $SUDO cmake --install "$codec_work/build-${pkg%%=*}"
    }
    src() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }
    if ! { build_one "$(src libjpeg62-turbo-dev)" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF &&
           build_one "$(src libpng-dev)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF &&
           build_one "$(src libwebp-dev)" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
             -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
             -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
             -DWEBP_BUILD_EXTRAS=OFF &&
           build_one "$(src libtiff-dev)" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
             -Dtiff-docs=OFF -Dcxx=OFF -Djpeg=ON -Dold-jpeg=ON -Dzlib=ON -Dpixarlog=ON \
             -Dlibdeflate=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
             -Dtiff-opengl=OFF -Dsphinx=OFF; } >"$codec_work/log" 2>&1; then
      cat "$codec_work/log" >&2
      echo "setup: the codec libraries for Windows did not build" >&2
      rm -rf "$codec_work"
      exit 1
    fi
    rm -rf "$codec_work"
    echo "  done in $((SECONDS - start)) s"
    $SUDO mkdir -p "$(dirname "$codec_stamp")"
    echo "$codec_version" | $SUDO tee "$codec_stamp" >/dev/null
  fi
  exec 9>&-
fi
