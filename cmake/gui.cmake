# Programs and tests of the windows under a real X server (Linux edition).
if(NOT WIN32)
  # The image buttons and the message box, driven with xdotool under Xvfb (and openbox).
  add_executable(widgets_demo ${CMAKE_SOURCE_DIR}/tests/gui/widgets_demo.cpp)
  target_compile_options(widgets_demo PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(widgets_demo PRIVATE qelmar_core)
  add_test(NAME widgets_gui
           COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/gui/widgets_gui_test.py
                   $<TARGET_FILE:widgets_demo>)
  set_tests_properties(widgets_gui PROPERTIES LABELS "gui;xvfb" TIMEOUT 300
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/testhome;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/testhome/.cache")

  # Helpers of the end-to-end tests (tests/e2e/).
  add_executable(qelmar_probe_window ${CMAKE_SOURCE_DIR}/tests/e2e/probe_window.c)
  target_link_libraries(qelmar_probe_window PRIVATE PkgConfig::X11)
  target_compile_options(qelmar_probe_window PRIVATE ${QELMAR_WARNINGS})

  pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
  add_executable(qelmar_shape_rects ${CMAKE_SOURCE_DIR}/tests/e2e/shape_rects.c)
  target_link_libraries(qelmar_shape_rects PRIVATE PkgConfig::XEXT PkgConfig::X11)
  target_compile_options(qelmar_shape_rects PRIVATE ${QELMAR_WARNINGS})

  add_executable(qelmar_browser_check ${CMAKE_SOURCE_DIR}/tests/e2e/browser_check.cpp)
  target_link_libraries(qelmar_browser_check PRIVATE qelmar_core)
  target_compile_options(qelmar_browser_check PRIVATE ${QELMAR_WARNINGS})

  # The end-to-end tests: the real launcher on Xvfb against the demo servers.
  enable_testing()
  set(QELMAR_E2E_ENV
    "QELMAR_LAUNCHER=$<TARGET_FILE:qelmar>"
    "QELMAR_PROBE_WINDOW=$<TARGET_FILE:qelmar_probe_window>"
    "QELMAR_BROWSER_CHECK=$<TARGET_FILE:qelmar_browser_check>"
    "QELMAR_SHAPE_RECTS=$<TARGET_FILE:qelmar_shape_rects>"
    "QELMAR_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  foreach(name browser login hidpi wayland)
    add_test(NAME e2e_${name}
      COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/test_${name}.py)
    set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT "${QELMAR_E2E_ENV}"
      LABELS e2e TIMEOUT 300)
  endforeach()
endif()
