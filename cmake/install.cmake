# Install and uninstall: stand-in launchers with chosen versions for the tests, the
# install step as a program of its own in several versions for the end-to-end test, and
# the end-to-end test itself.

# A version block source for `version`, made from the launcher's own description.
function(qelmar_install_version_block version out_var)
  string(REPLACE "." "_" tag ${version})
  set(QELMAR_FILE_VERSION ${version})
  configure_file(${QELMAR_RES_DIR}/version.json.in ${QELMAR_GEN_DIR}/install_version_${tag}.json
                 @ONLY)
  if(WIN32)
    set(block ${QELMAR_GEN_DIR}/install_version_${tag}.rc)
  else()
    set(block ${QELMAR_GEN_DIR}/install_version_${tag}_block.cpp)
  endif()
  qelmar_version_block(${QELMAR_GEN_DIR}/install_version_${tag}.json ${block})
  set(${out_var} ${block} PARENT_SCOPE)
endfunction()

if(WIN32)
  set(QELMAR_OWN_VERSION_BLOCK ${QELMAR_GEN_DIR}/version.rc)
else()
  set(QELMAR_OWN_VERSION_BLOCK ${QELMAR_GEN_DIR}/version_block.cpp)
endif()

# Version blocks of other versions than the launcher's own.
foreach(version 2.0.0.0 1.0.0.10 0.9.0.0)
  string(REPLACE "." "_" tag ${version})
  qelmar_install_version_block(${version} QELMAR_VERSION_BLOCK_${tag})
endforeach()

# Do-nothing programs of a given version, for the version rule of the installed copy.
set(QELMAR_INSTALL_TEST_TARGETS)
foreach(version 2.0.0.0 1.0.0.10)
  string(REPLACE "." "_" tag ${version})
  set(block ${QELMAR_VERSION_BLOCK_${tag}})
  add_executable(fixture_install_v${tag} tests/fixtures/fixture_main.cpp ${block})
  list(APPEND QELMAR_INSTALL_TEST_TARGETS fixture_install_v${tag})

  # The install step in that version (the end-to-end test starts it from elsewhere).
  if(NOT WIN32)
    add_executable(install_probe_v${tag} tests/e2e/install_probe.cpp ${block})
    target_link_libraries(install_probe_v${tag} PRIVATE qelmar_core)
    list(APPEND QELMAR_INSTALL_TEST_TARGETS install_probe_v${tag})
  endif()
endforeach()
if(NOT WIN32)
  add_executable(install_probe tests/e2e/install_probe.cpp ${QELMAR_OWN_VERSION_BLOCK})
  target_link_libraries(install_probe PRIVATE qelmar_core)
  list(APPEND QELMAR_INSTALL_TEST_TARGETS install_probe)
endif()

# An older launcher, which an update must not hand over to.
qelmar_install_version_block(0.9.0.0 block)
add_executable(fixture_install_v0_9_0_0 tests/fixtures/fixture_main.cpp ${block})
list(APPEND QELMAR_INSTALL_TEST_TARGETS fixture_install_v0_9_0_0)

add_executable(fixture_install_helper tests/fixtures/install_helper.cpp
               ${QELMAR_OWN_VERSION_BLOCK})
target_compile_options(fixture_install_helper PRIVATE ${QELMAR_WARNINGS})
list(APPEND QELMAR_INSTALL_TEST_TARGETS fixture_install_helper)

# The stand-in launcher as a newer and an older installed copy, for a launcher started
# from elsewhere: the newer one must run in its place, with the same arguments.
foreach(version 2.0.0.0 0.9.0.0)
  string(REPLACE "." "_" tag ${version})
  add_executable(fixture_install_helper_v${tag} tests/fixtures/install_helper.cpp
                 ${QELMAR_VERSION_BLOCK_${tag}})
  target_compile_options(fixture_install_helper_v${tag} PRIVATE ${QELMAR_WARNINGS})
  list(APPEND QELMAR_INSTALL_TEST_TARGETS fixture_install_helper_v${tag})
endforeach()

# Starts the program QELMAR_TEST_START names with its own arguments.
add_executable(fixture_own_arguments tests/fixtures/own_arguments.cpp)
target_compile_options(fixture_own_arguments PRIVATE ${QELMAR_WARNINGS})
target_link_libraries(fixture_own_arguments PRIVATE qelmar_core)
list(APPEND QELMAR_INSTALL_TEST_TARGETS fixture_own_arguments)

# The launcher's "-d" and "-u" stages as a program of their own, for the tests that run them
# in an environment of their own choosing.
add_executable(fixture_stage tests/fixtures/stage_helper.cpp ${QELMAR_OWN_VERSION_BLOCK})
target_compile_options(fixture_stage PRIVATE ${QELMAR_WARNINGS})
target_link_libraries(fixture_stage PRIVATE qelmar_core)
list(APPEND QELMAR_INSTALL_TEST_TARGETS fixture_stage)

add_dependencies(core_tests ${QELMAR_INSTALL_TEST_TARGETS})

# End to end: the real launcher in a private home under Xvfb (and, for the Windows
# edition, in a Wine prefix of its own).
if(WIN32)
  add_test(NAME e2e_install_wine
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/install_wine_e2e.py
            --bin ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(e2e_install_wine PROPERTIES TIMEOUT 600)
else()
  add_test(NAME e2e_install
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/install_e2e.py
            --bin ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(e2e_install PROPERTIES TIMEOUT 300)
endif()
