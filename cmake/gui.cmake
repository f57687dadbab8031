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
endif()
