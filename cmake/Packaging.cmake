# The installed program and its Debian package (cpack -G DEB, or the target `package`).
#
#   <prefix>/bin/tolmarix
#   <prefix>/share/tolmarix/template/      the program-folder template: install/, the empty
#                                          template tables and .template.sha256
#   <prefix>/share/tolmarix/translations/  Qt's own Russian texts (qtbase_ru.qm), when the
#                                          build machine has them (qt6-translations-l10n)
#   <prefix>/share/applications/tolmarix.desktop
#   <prefix>/share/icons/hicolor/{scalable,48x48,256x256}/apps/tolmarix.{svg,png}
#
# The installed program lays out ~/Tolmarix from the template at its first start.
include(GNUInstallDirs)

set(TX_TEMPLATE_DIR ${CMAKE_BINARY_DIR}/template)
file(GLOB_RECURSE tx_install_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/install/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/template.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TX_TEMPLATE_DIR}
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/install -DDST=${TX_TEMPLATE_DIR}
          -DTOOL=$<TARGET_FILE:tolmarix> -DRECORD=ON -P ${PROJECT_SOURCE_DIR}/cmake/LayoutProgramFolder.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/template.stamp
  DEPENDS tolmarix ${tx_install_files} ${PROJECT_SOURCE_DIR}/cmake/LayoutProgramFolder.cmake
  COMMENT "Laying out the program-folder template of an installation"
  VERBATIM)
add_custom_target(program_template ALL DEPENDS ${CMAKE_BINARY_DIR}/template.stamp)

install(TARGETS tolmarix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TX_TEMPLATE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tolmarix/template)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tolmarix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tolmarix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Menus that draw no SVG (and Qt without its SVG plugin) take the PNG sizes.
foreach(size 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tolmarix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tolmarix.png)
endforeach()

# Qt's Russian texts of its standard dialogs, shipped so that they need no other package.
set(tx_qt_translations)
if(DEFINED QT6_INSTALL_PREFIX AND DEFINED QT6_INSTALL_TRANSLATIONS)
  list(APPEND tx_qt_translations ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS})
endif()
find_file(TX_QTBASE_RU_QM qtbase_ru.qm PATHS ${tx_qt_translations} /usr/share/qt6/translations NO_DEFAULT_PATH)
if(TX_QTBASE_RU_QM)
  install(FILES ${TX_QTBASE_RU_QM} DESTINATION ${CMAKE_INSTALL_DATADIR}/tolmarix/translations)
else()
  message(STATUS "qtbase_ru.qm not found (package qt6-translations-l10n): the package goes without it")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolmarix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolmarix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal accounts of staff and the reports of the employer")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolmarix keeps the personal accounts of staff (personnel data, service\n"
    "periods, pension contribution bases, income and income tax) and prepares\n"
    "the employer's statutory reports for the Pension (Social) Fund and the tax\n"
    "office: XML files checked against the published schemas, fixed-layout\n"
    "packets and printed forms.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolmarix developers <tolmarix@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; these are what the program starts or draws with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
