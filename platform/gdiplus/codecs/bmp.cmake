# Sources of the BMP codec: our own reader and writer, no library.
target_sources(gdiplus_codecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BmpHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpRle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpMetadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpEncode.cpp)
