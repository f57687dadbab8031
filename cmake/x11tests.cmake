# Linux edition: tests of the platform layer that need a real X server (run under Xvfb).
if(NOT WIN32)
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  add_executable(globalhotkeys_x11_test ${CMAKE_SOURCE_DIR}/tests/x11/globalhotkeys_x11_test.cpp)
  target_compile_options(globalhotkeys_x11_test PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(globalhotkeys_x11_test PRIVATE qelmar_core GTest::gtest PkgConfig::XTST)
  add_test(NAME globalhotkeys_x11
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/x11/run_with_xvfb.py
            $<TARGET_FILE:globalhotkeys_x11_test>)
  set_tests_properties(globalhotkeys_x11 PROPERTIES LABELS "xvfb" TIMEOUT 300)
endif()
