# The installed program and its Debian package (cpack -G DEB, or the target `package`).
#
#   <prefix>/bin/tolmarix
#   <prefix>/share/tolmarix/template/      the program-folder template: install/, the empty
#                                          template tables and .template.sha256
#   <prefix>/share/tolmarix/translations/  Qt's own Russian texts (qtbase_ru.qm), when the
#                                          build machine has them (qt6-translations-l10n)
#   <prefix>/share/applications/tolmarix.desktop
#   <prefix>/share/icons/hicolor/{scalable,48x48,256x256}/apps/tolmarix.{svg,png}
#   <prefix>/share/man/man1/tolmarix.1.gz        the manual page, in Russian
#   <prefix>/share/man/en/man1/tolmarix.1.gz     the same in English
#   <prefix>/share/doc/tolmarix/{copyright,changelog.gz}
#   <prefix>/share/lintian/overrides/tolmarix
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

# cmake --install copies what the build made and builds nothing: without the program, its
# window module or the template it stops before the first file, naming the build to run
# (scripts/run builds neither the template nor, in a folder without tests, anything else).
set(tx_install_needs $<TARGET_FILE:tolmarix> ${CMAKE_BINARY_DIR}/template.stamp)
if(TARGET tolmarix_qt)
  list(APPEND tx_install_needs $<TARGET_FILE:tolmarix_qt>)
endif()
install(CODE "foreach(f ${tx_install_needs})
  if(NOT EXISTS \"\${f}\")
    message(FATAL_ERROR \"\${f} is missing: build the program and its template first, \"
                        \"cmake --build ${CMAKE_BINARY_DIR} --target tolmarix program_template; nothing was installed\")
  endif()
endforeach()")
install(TARGETS tolmarix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, as Debian's packages do.
if(CMAKE_STRIP)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tolmarix\")
  endif()")
endif()
# The window module goes into the program's own library folder, where main looks for it.
if(TARGET tolmarix_qt)
  install(TARGETS tolmarix_qt LIBRARY DESTINATION lib/tolmarix/qt PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/tolmarix/qt/tolmarix-qt.so\")
    endif()")
  endif()
endif()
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

# The manual pages (Russian, and English beside it) and the changelog carry the version of the
# project and its day (TX_VERSION_DATE); all three are compressed as Debian wants them (gzip -9n:
# no name or time stamp inside), so that the same sources make the same package.
set(TX_PACKAGE_MAINTAINER "Tolmarix maintainers <maintainers@tolmarix.org>" CACHE STRING
    "The Maintainer field of the package and the signer of its changelog entry")
string(REPLACE "-" ";" tx_day "${TX_VERSION_DATE}")
list(GET tx_day 0 tx_y)
list(GET tx_day 1 tx_m)
list(GET tx_day 2 tx_d)
math(EXPR tx_m "${tx_m}")  # "04" -> 4
math(EXPR tx_d "${tx_d}")
# The day of the week (days since 1970-01-01, a Thursday; the civil-calendar count of days).
if(tx_m LESS_EQUAL 2)
  math(EXPR tx_yy "${tx_y} - 1")
  math(EXPR tx_mm "${tx_m} + 9")
else()
  set(tx_yy ${tx_y})
  math(EXPR tx_mm "${tx_m} - 3")
endif()
math(EXPR tx_days "${tx_yy} * 365 + ${tx_yy} / 4 - ${tx_yy} / 100 + ${tx_yy} / 400 + (153 * ${tx_mm} + 2) / 5 + ${tx_d} - 1 - 719468")
math(EXPR tx_wday "(${tx_days} + 4) % 7")
set(tx_wdays "Sun;Mon;Tue;Wed;Thu;Fri;Sat")
list(GET tx_wdays ${tx_wday} tx_wday_name)
math(EXPR tx_month_index "${tx_m} - 1")
set(tx_months "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec")
list(GET tx_months ${tx_month_index} tx_month_name)
set(TX_MAN_DATE ${TX_VERSION_DATE})
set(TX_CHANGELOG_DATE "${tx_wday_name}, ${tx_d} ${tx_month_name} ${tx_y} 00:00:00 +0000")
set(tx_pkg_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tolmarix.1.in ${tx_pkg_dir}/tolmarix.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tolmarix.en.1.in ${tx_pkg_dir}/en/tolmarix.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${tx_pkg_dir}/changelog @ONLY)
foreach(f tolmarix.1 en/tolmarix.1 changelog)
  execute_process(COMMAND gzip -9 -n -c ${tx_pkg_dir}/${f} OUTPUT_FILE ${tx_pkg_dir}/${f}.gz RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${f} failed: ${rc}")
  endif()
endforeach()
install(FILES ${tx_pkg_dir}/tolmarix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${tx_pkg_dir}/en/tolmarix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/en/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${tx_pkg_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tolmarix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolmarix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolmarix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal accounts of staff and the reports of the employer")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolmarix keeps the personal accounts of staff (personnel data, service\n"
    "periods, pension contribution bases, income and income tax) and prepares\n"
    "the employer's statutory reports for the Pension (Social) Fund and the tax\n"
    "office: XML files, fixed-layout packets and printed forms. A file whose\n"
    "format has a published schema is checked against it before it is made,\n"
    "and the few formats without one are written unchecked (the manual page\n"
    "names them). The windows and messages are in Russian.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; these are what the program starts, draws with or
# loads when it needs it (libcurl, at the first download).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, fonts-dejavu-core, libcurl4")
set(CPACK_STRIP_FILES ON)
include(CPack)
