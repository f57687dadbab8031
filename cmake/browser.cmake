# The browser site (Windows edition): a program that hosts it with the real browser control,
# the site's tests that need real windows, and the test that runs both under Wine, Xvfb and
# openbox.
if(WIN32)
  add_executable(browser_site_check ${CMAKE_SOURCE_DIR}/tests/browser/browser_site_check.cpp)
  target_compile_options(browser_site_check PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(browser_site_check PRIVATE qelmar_core)

  add_executable(browsersite_window_tests
    ${CMAKE_SOURCE_DIR}/tests/browser/browsersite_window_test.cpp)
  target_compile_options(browsersite_window_tests PRIVATE ${QELMAR_WARNINGS})
  target_include_directories(browsersite_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
  target_link_libraries(browsersite_window_tests PRIVATE qelmar_core GTest::gtest_main)

  add_test(NAME browser_site_wine
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/browser/browser_site_wine_test.py
            --check $<TARGET_FILE:browser_site_check>
            --window-tests $<TARGET_FILE:browsersite_window_tests>)
  set_tests_properties(browser_site_wine PROPERTIES LABELS "wine;xvfb" TIMEOUT 600)
endif()
