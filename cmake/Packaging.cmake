# The Debian package (make deb, CPack's DEB generator): what cmake --install
# puts under /usr, with the README, as vorlane_<version>_<arch>.deb. The
# libraries it depends on are found by dpkg-shlibdeps from the programs.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorlane)

# The package's copyright file, in Debian's machine-readable format, with the
# licence's text from LICENSE (after its title and copyright lines): each
# line indented by one space, an empty line written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE vorlane_licence_lines)
list(SUBLIST vorlane_licence_lines 4 -1 vorlane_licence_lines)
set(VORLANE_LICENCE_TEXT "")
foreach(line IN LISTS vorlane_licence_lines)
  if(line STREQUAL "")
    string(APPEND VORLANE_LICENCE_TEXT " .\n")
  else()
    string(APPEND VORLANE_LICENCE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" VORLANE_LICENCE_TEXT "${VORLANE_LICENCE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorlane)

# The package's changelog, compressed as Debian ships it (gzip -9n: no name
# or time stamp in it).
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/changelog)
add_custom_target(vorlane_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
# Building the programs leaves all that cmake --install installs.
add_dependencies(vorlane vorlane_changelog)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorlane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vorlane maintainers <maintainers@vorlane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trims fixed margins off images, in place")
set(CPACK_PACKAGE_DESCRIPTION "Drop ${VORLANE_FORMAT_NAMES} files on a small dialog, type how many pixels
to cut from each side and press the trim button: every image is cut to
the rectangle inside the margins and saved back over its own file.
vorlane-trim does the same on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialog's own texts are Chinese: without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
include(CPack)
