# cmake --install: the executable, its desktop entry, its manual page, its
# AppStream metainfo and its icon in the hicolor theme, under
# CMAKE_INSTALL_PREFIX (/usr/local by default).
include(GNUInstallDirs)

set(vorlane_app_dir ${CMAKE_CURRENT_LIST_DIR})
set(vorlane_icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(TARGETS vorlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorlane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/io.github.vorlane.vorlane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
include(${PROJECT_SOURCE_DIR}/cmake/ManualPages.cmake)
vorlane_manual_page(vorlane)
foreach(size 16 32 48)
  install(FILES ${vorlane_app_dir}/icons/vorlane-${size}.png
    DESTINATION ${vorlane_icon_theme}/${size}x${size}/apps
    RENAME vorlane.png)
endforeach()
install(FILES ${vorlane_app_dir}/icons/vorlane.svg
  DESTINATION ${vorlane_icon_theme}/scalable/apps)
