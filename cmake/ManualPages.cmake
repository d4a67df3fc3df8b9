# vorlane_manual_page(NAME): configures NAME.1.in of the calling folder into
# its build folder (the page the tests read) and installs it compressed, as
# Debian ships manual pages (gzip -9n: no name or time stamp, so the same
# page gives the same bytes).
include(GNUInstallDirs)
function(vorlane_manual_page name)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${name}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}.1")
  add_custom_target(${name}_manual_page ALL DEPENDS ${page}.gz)
  add_dependencies(${name} ${name}_manual_page)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
