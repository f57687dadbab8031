# Windows edition: the game window's services under Wine (tray icon, global hotkeys, cache
# cleaning), on a private X server.
if(WIN32)
  # Cache cleaning on the real URL cache, filled from a loopback site the driver serves.
  add_executable(webcache_tests ${CMAKE_SOURCE_DIR}/tests/win/webcache_test.cpp)
  target_compile_options(webcache_tests PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(webcache_tests PRIVATE qelmar_core GTest::gtest_main)
  add_test(NAME win_webcache
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/webcache_test.py
            $<TARGET_FILE:webcache_tests>)
  set_tests_properties(win_webcache PROPERTIES ENVIRONMENT "${QELMAR_TEST_ENV}"
    LABELS "gui;wine" TIMEOUT 600)
endif()

# Global hotkeys: registrations, a combination held by another program, key presses.
if(WIN32)
  add_executable(globalhotkeys_tests ${CMAKE_SOURCE_DIR}/tests/win/globalhotkeys_test.cpp)
  target_compile_options(globalhotkeys_tests PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(globalhotkeys_tests PRIVATE qelmar_core GTest::gtest)
  add_test(NAME win_globalhotkeys
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/run_with_x.py
            $<TARGET_FILE:globalhotkeys_tests>)
  set_tests_properties(win_globalhotkeys PROPERTIES ENVIRONMENT "${QELMAR_TEST_ENV}"
    LABELS "gui;wine" TIMEOUT 600)
endif()

# The tray icon in a real tray (trayer), clicked and its menu chosen with xdotool.
if(WIN32)
  add_executable(trayicon_host ${CMAKE_SOURCE_DIR}/tests/win/trayicon_host.cpp)
  target_compile_options(trayicon_host PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(trayicon_host PRIVATE qelmar_core)
  qelmar_add_windows_resources(trayicon_host ${QELMAR_GEN_DIR}/version.rc)
  add_test(NAME win_trayicon
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/trayicon_test.py
            $<TARGET_FILE:trayicon_host>)
  set_tests_properties(win_trayicon PROPERTIES ENVIRONMENT "${QELMAR_TEST_ENV}"
    LABELS "gui;wine" TIMEOUT 600)
endif()
