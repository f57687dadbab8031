# The browser site (Windows edition): a program that hosts it with the real browser control,
# and its test under Wine, Xvfb and openbox.
if(WIN32)
  add_executable(browser_site_check ${CMAKE_SOURCE_DIR}/tests/browser/browser_site_check.cpp)
  target_compile_options(browser_site_check PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(browser_site_check PRIVATE qelmar_core)

  add_test(NAME browser_site_wine
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/browser/browser_site_wine_test.py
            --check $<TARGET_FILE:browser_site_check>)
  set_tests_properties(browser_site_wine PROPERTIES LABELS "wine;xvfb" TIMEOUT 600)
endif()
