# Sources and libraries of the Bmp codec.
target_sources(gdiplus_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Bmp.cpp)
