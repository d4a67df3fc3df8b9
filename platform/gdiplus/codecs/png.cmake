# The PNG codec: libpng reads the chunks (and the image data of interlaced
# and 16-bit files), our own reader on libdeflate the image data of the
# others; our own chunk writer on libdeflate writes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORLANE_LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(VORLANE_LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_sources(gdiplus_codecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GrayRamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngImageData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngUnfilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngChunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeflateJoin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngMetadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngEncode.cpp)
target_link_libraries(gdiplus_codecs PRIVATE PkgConfig::VORLANE_LIBPNG PkgConfig::VORLANE_LIBDEFLATE)
# The row loops of the writer and the reader are the tool's hot spots; GCC
# vectorises them only from -O3 on (optimised builds only, so debug builds
# stay debuggable).
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/PngFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngEncode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeflateJoin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngImageData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngUnfilter.cpp
  PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
