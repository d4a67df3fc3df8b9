# Sources and libraries of the Png codec.
target_sources(gdiplus_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Png.cpp)
