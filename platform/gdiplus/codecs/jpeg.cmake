# Sources and libraries of the Jpeg codec.
target_sources(gdiplus_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Jpeg.cpp)
