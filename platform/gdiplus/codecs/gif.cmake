# Sources and libraries of the Gif codec.
target_sources(gdiplus_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Gif.cpp)
