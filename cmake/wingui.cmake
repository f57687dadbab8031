# Windows edition: its windows under Wine, on a private X server with a window manager.
if(WIN32)
  add_executable(win_gui_tests ${CMAKE_SOURCE_DIR}/tests/win/window_layer_test.cpp)
  target_compile_options(win_gui_tests PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(win_gui_tests PRIVATE qelmar_core GTest::gtest_main)
  qelmar_add_windows_resources(win_gui_tests ${QELMAR_GEN_DIR}/version.rc)
  add_test(NAME win_window_layer
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/run_with_x.py
            $<TARGET_FILE:win_gui_tests>)
  set_tests_properties(win_window_layer PROPERTIES ENVIRONMENT "${QELMAR_TEST_ENV}"
    LABELS "gui;wine" TIMEOUT 600)
endif()

# The real login window hosted by a test program that plays the page events Wine's browser
# control never sends; driven with a loopback web site that records what it is asked.
if(WIN32)
  add_executable(login_host ${CMAKE_SOURCE_DIR}/tests/win/login_host.cpp)
  target_compile_options(login_host PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(login_host PRIVATE qelmar_core)
  target_link_options(login_host PRIVATE -municode)
  qelmar_add_windows_resources(login_host ${QELMAR_GEN_DIR}/version.rc)
endif()
if(WIN32)
  add_test(NAME win_login_host
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/login_host_test.py
            $<TARGET_FILE:login_host>)
  set_tests_properties(win_login_host PROPERTIES LABELS "gui;wine" TIMEOUT 600)

  # The real launcher's login window, end to end (a Wine prefix of its own).
  add_test(NAME e2e_login_wine
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/login_wine_e2e.py
            --bin ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(e2e_login_wine PROPERTIES LABELS "e2e;wine" TIMEOUT 600)
endif()

# The real game window hosted without the login (which Wine cannot complete), driven under
# Wine with openbox and a docked trayer.
if(WIN32)
  add_executable(game_host WIN32 ${CMAKE_SOURCE_DIR}/tests/win/game_host.cpp)
  target_compile_options(game_host PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(game_host PRIVATE qelmar_core)
  target_link_options(game_host PRIVATE -municode)
  qelmar_add_windows_resources(game_host ${QELMAR_GEN_DIR}/version.rc)
endif()
if(WIN32)
  add_test(NAME win_gamewindow
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/gamewindow_wine_test.py
            $<TARGET_FILE:game_host>)
  set_tests_properties(win_gamewindow PROPERTIES LABELS "gui;wine" TIMEOUT 900)
endif()
