# Game window (Linux edition): its end-to-end tests and the Debian package of the launcher.
if(NOT WIN32)
  # The end-to-end tests of the game window, in the environment of the other e2e tests.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/harness.py)
    add_test(NAME e2e_gamewindow
      COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/test_gamewindow.py)
    set_tests_properties(e2e_gamewindow PROPERTIES ENVIRONMENT "${QELMAR_E2E_ENV}"
      LABELS e2e TIMEOUT 600)
  endif()

  # The package: the launcher, its menu entry and its icon.
  add_custom_command(OUTPUT ${QELMAR_GEN_DIR}/qelmar.png
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tools/ico_to_png.py
            ${QELMAR_RES_DIR}/images/273.ico ${QELMAR_GEN_DIR}/qelmar.png
    DEPENDS ${QELMAR_RES_DIR}/images/273.ico ${CMAKE_SOURCE_DIR}/tools/ico_to_png.py
    COMMENT "Menu icon" VERBATIM)
  add_custom_target(qelmar_menu_icon ALL DEPENDS ${QELMAR_GEN_DIR}/qelmar.png)
  configure_file(${QELMAR_RES_DIR}/qelmar.desktop.in ${QELMAR_GEN_DIR}/qelmar.desktop @ONLY)

  install(TARGETS qelmar RUNTIME DESTINATION bin)
  install(FILES ${QELMAR_GEN_DIR}/qelmar.desktop DESTINATION share/applications)
  install(FILES ${QELMAR_GEN_DIR}/qelmar.png DESTINATION share/icons/hicolor/48x48/apps)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME qelmar)
  set(CPACK_PACKAGE_VERSION ${QELMAR_FILE_VERSION})
  set(CPACK_PACKAGE_VENDOR "Brisel")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Qelmar极速登录器 - launcher of the browser game Qelmar")
  set(CPACK_PACKAGE_CONTACT "Brisel <support@brisel.invalid>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  set(CPACK_STRIP_FILES ON)
  include(CPack)

  # The package as a player gets it, built from this tree and checked.
  add_test(NAME package_deb
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/package/deb_test.py
            --build ${CMAKE_BINARY_DIR})
  set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 300)
endif()
