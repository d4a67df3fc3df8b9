# Sources and library of the GIF codec: giflib decodes and encodes the LZW
# data; the block structure and the palettes are ours.
find_package(GIF REQUIRED)
target_sources(gdiplus_codecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GifLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifPalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifMetadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifEncode.cpp)
target_link_libraries(gdiplus_codecs PRIVATE GIF::GIF)
