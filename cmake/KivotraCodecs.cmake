# kivotra_codecs: the codec libraries the readers decode through. Linux links
# Debian's; the Windows build links the same versions, cross-built as static
# libraries by tools/setup.sh into the toolchain's second root.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
add_library(kivotra_codecs INTERFACE)
target_link_libraries(kivotra_codecs INTERFACE TIFF::TIFF JPEG::JPEG PNG::PNG PkgConfig::WEBP)
if(WIN32)
  # A static libtiff names its own codecs' libraries to no one: they follow it.
  find_package(ZLIB REQUIRED)
  target_link_libraries(kivotra_codecs INTERFACE JPEG::JPEG ZLIB::ZLIB)
endif()
