# The windows of the Linux edition and their end-to-end tests under Xvfb.

if(NOT WIN32)
  # Helpers of the end-to-end tests (tests/e2e/).
  add_executable(qelmar_probe_window tests/e2e/probe_window.c)
  target_link_libraries(qelmar_probe_window PRIVATE PkgConfig::X11)
  target_compile_options(qelmar_probe_window PRIVATE ${QELMAR_WARNINGS})

  add_executable(qelmar_browser_check tests/e2e/browser_check.cpp)
  target_link_libraries(qelmar_browser_check PRIVATE qelmar_core)
  target_compile_options(qelmar_browser_check PRIVATE ${QELMAR_WARNINGS})

  enable_testing()
  set(QELMAR_E2E_ENV
    "QELMAR_LAUNCHER=$<TARGET_FILE:qelmar>"
    "QELMAR_PROBE_WINDOW=$<TARGET_FILE:qelmar_probe_window>"
    "QELMAR_BROWSER_CHECK=$<TARGET_FILE:qelmar_browser_check>"
    "QELMAR_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  foreach(name browser login)
    add_test(NAME e2e_${name}
      COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/test_${name}.py)
    set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT "${QELMAR_E2E_ENV}"
      LABELS e2e TIMEOUT 300)
  endforeach()
endif()
