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
