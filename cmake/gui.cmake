# Programs and tests of the windows under a real X server (Linux edition).
if(NOT WIN32)
  # The image buttons and the message box, driven with xdotool under Xvfb.
  add_executable(widgets_demo ${CMAKE_SOURCE_DIR}/tests/gui/widgets_demo.cpp)
  target_compile_options(widgets_demo PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(widgets_demo PRIVATE qelmar_core)
endif()
