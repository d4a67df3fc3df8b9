# The application icon as icon resource 128 of the executable: the Qt back
# end finds the images of icon resource N under ":/icons/N".
if(NOT TARGET vorlane)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Core)
qt_add_resources(vorlane vorlane_icons
  PREFIX /icons/128
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES
    ${CMAKE_CURRENT_LIST_DIR}/vorlane-16.png
    ${CMAKE_CURRENT_LIST_DIR}/vorlane-32.png
    ${CMAKE_CURRENT_LIST_DIR}/vorlane-48.png)
