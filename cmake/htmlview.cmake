# Windows edition: the game page view with the real browser control under Wine, on a private
# X server, in a Wine prefix of its own in which the control is registered and a recording
# program stands in for the system's web browser.
if(WIN32)
  # What opens addresses in the tests' prefix: it writes down what it was given.
  add_executable(url_recorder ${CMAKE_SOURCE_DIR}/tests/win/url_recorder.cpp)
  target_compile_options(url_recorder PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(url_recorder PRIVATE qelmar_core)
  target_link_options(url_recorder PRIVATE -municode)

  # The view's site, events, click sink and window (stand-ins for what Wine cannot make).
  add_executable(htmlview_tests
    ${CMAKE_SOURCE_DIR}/tests/win/htmlview_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/win/htmlview_dom_fakes.c)
  target_compile_options(htmlview_tests PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(htmlview_tests PRIVATE qelmar_core GTest::gtest_main)
  add_dependencies(htmlview_tests url_recorder)

  # The view in a window of its own, steered by the test.
  add_executable(htmlview_host ${CMAKE_SOURCE_DIR}/tests/win/htmlview_host.cpp)
  target_compile_options(htmlview_host PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(htmlview_host PRIVATE qelmar_core)

  add_test(NAME win_htmlview
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/win/htmlview_wine_test.py
            --tests $<TARGET_FILE:htmlview_tests> --host $<TARGET_FILE:htmlview_host>
            --recorder $<TARGET_FILE:url_recorder>)
  set_tests_properties(win_htmlview PROPERTIES LABELS "gui;wine" TIMEOUT 900)
endif()
