# The JPEG codec on libjpeg-turbo's libjpeg API.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORLANE_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
target_sources(gdiplus_codecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GrayRamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegMetadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegHuffman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegEncode.cpp)
target_link_libraries(gdiplus_codecs PRIVATE PkgConfig::VORLANE_LIBJPEG)
