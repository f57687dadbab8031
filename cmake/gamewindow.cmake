# Game window (Linux edition): its end-to-end tests and the Debian package of the launcher.
if(NOT WIN32)
  # The end-to-end tests of the game window, in the environment of the other e2e tests.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/harness.py)
    add_test(NAME e2e_gamewindow
      COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/test_gamewindow.py)
    set_tests_properties(e2e_gamewindow PROPERTIES ENVIRONMENT "${QELMAR_E2E_ENV}"
      LABELS e2e TIMEOUT 600)
  endif()

  # The package: the launcher (a game's program, in /usr/games), its menu entry, icon and
  # manual page, and the copyright and changelog every Debian package carries.
  set(QELMAR_PACKAGE_PREFIX /usr)
  set(QELMAR_PACKAGE_LAUNCHER ${QELMAR_PACKAGE_PREFIX}/games/qelmar)
  add_custom_command(OUTPUT ${QELMAR_GEN_DIR}/qelmar.png
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tools/ico_to_png.py
            ${QELMAR_RES_DIR}/images/273.ico ${QELMAR_GEN_DIR}/qelmar.png
    DEPENDS ${QELMAR_RES_DIR}/images/273.ico ${CMAKE_SOURCE_DIR}/tools/ico_to_png.py
    COMMENT "Menu icon" VERBATIM)
  configure_file(${QELMAR_RES_DIR}/qelmar.desktop.in ${QELMAR_GEN_DIR}/qelmar.desktop @ONLY)
  configure_file(${QELMAR_RES_DIR}/debian/changelog.in ${QELMAR_GEN_DIR}/changelog @ONLY)
  # Compressed as Debian wants it: the most, with no name or time in the header.
  foreach(pair "changelog|${QELMAR_GEN_DIR}/changelog" "qelmar.6|${QELMAR_RES_DIR}/qelmar.6")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 source)
    add_custom_command(OUTPUT ${QELMAR_GEN_DIR}/${name}.gz
      COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${source} ${QELMAR_GEN_DIR}/${name}.gz
      DEPENDS ${source} COMMENT "Compressing ${name}" VERBATIM)
  endforeach()
  add_custom_target(qelmar_package_files ALL DEPENDS ${QELMAR_GEN_DIR}/qelmar.png
    ${QELMAR_GEN_DIR}/changelog.gz ${QELMAR_GEN_DIR}/qelmar.6.gz)

  install(TARGETS qelmar RUNTIME DESTINATION games)
  install(FILES ${QELMAR_GEN_DIR}/qelmar.desktop DESTINATION share/applications)
  install(FILES ${QELMAR_GEN_DIR}/qelmar.png DESTINATION share/icons/hicolor/48x48/apps)
  install(FILES ${QELMAR_GEN_DIR}/qelmar.6.gz DESTINATION share/man/man6)
  install(FILES ${QELMAR_RES_DIR}/debian/copyright ${QELMAR_GEN_DIR}/changelog.gz
          DESTINATION share/doc/qelmar)

  # The changelog's date is the package's: every file in it carries that time, so the
  # same tree makes the same package (see cmake/package_config.cmake).
  execute_process(COMMAND dpkg-parsechangelog -l ${QELMAR_GEN_DIR}/changelog -STimestamp
    OUTPUT_VARIABLE QELMAR_PACKAGE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE epoch_result)
  if(NOT epoch_result EQUAL 0 OR NOT QELMAR_PACKAGE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "res/debian/changelog.in: no date in its last entry")
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME qelmar)
  set(CPACK_PACKAGE_VERSION ${QELMAR_FILE_VERSION})
  set(CPACK_PACKAGE_VENDOR "Brisel")
  set(CPACK_PACKAGE_CONTACT "Brisel <support@brisel.invalid>")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[launcher of the browser game Qelmar
Qelmar极速登录器 is the desktop launcher of the online game Qelmar. It shows
the game site's login page in a login window and, after the login, the game
in a game window that adds what a plain browser lacks: a boss key that hides
the window at a keystroke anywhere on the desktop, full screen, refresh,
cleaning of the browser cache, a tray icon and server selection.
.
The launcher installs a copy of itself for each player, with menu and
desktop entries, and keeps that copy current from the game's update server.]=])
  set(CPACK_PACKAGING_INSTALL_PREFIX ${QELMAR_PACKAGE_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_config.cmake)
  set(CPACK_QELMAR_PACKAGE_EPOCH ${QELMAR_PACKAGE_EPOCH})
  include(CPack)

  # The package as a player gets it, built from this tree and checked.
  add_test(NAME package_deb
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/package/deb_test.py
            --build ${CMAKE_BINARY_DIR})
  set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 300)
endif()
