# Tests of the self-update (included from tests/CMakeLists.txt): the update test program
# against a real interface server on loopback, and the hand-over between real launcher
# processes (tests/e2e), on both editions.

set(QELMAR_UPDATE_TEST_DIR ${CMAKE_BINARY_DIR}/update-test)
file(MAKE_DIRECTORY ${QELMAR_UPDATE_TEST_DIR})

file(GLOB QELMAR_UPDATE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/update/*.cpp)
add_executable(update_tests ${QELMAR_UPDATE_TEST_SOURCES})
target_compile_options(update_tests PRIVATE ${QELMAR_WARNINGS})
target_include_directories(update_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit
                                                ${CMAKE_SOURCE_DIR}/tests/update)
target_link_libraries(update_tests PRIVATE qelmar_core GTest::gtest_main)
target_compile_definitions(update_tests PRIVATE QELMAR_EXE_SUFFIX="${CMAKE_EXECUTABLE_SUFFIX}")
# The test program carries the launcher's version block: it is the running launcher whose
# version a download must pass.
if(WIN32)
  qelmar_add_windows_resources(update_tests ${QELMAR_GEN_DIR}/version.rc)
  add_executable(spawn_job ${CMAKE_SOURCE_DIR}/tests/fixtures/spawn_job.cpp)
  target_link_options(spawn_job PRIVATE -municode)
  # The first launcher of a hand-over chain under Wine (whose page never loads).
  add_executable(update_host ${CMAKE_SOURCE_DIR}/tests/fixtures/update_host.cpp)
  target_link_libraries(update_host PRIVATE qelmar_core)
  qelmar_add_windows_resources(update_host ${QELMAR_GEN_DIR}/version.rc)
  # The same in the newer launcher's version (an older download must be refused by it).
  add_executable(update_host_v2 ${CMAKE_SOURCE_DIR}/tests/fixtures/update_host.cpp)
  target_link_libraries(update_host_v2 PRIVATE qelmar_core)
  qelmar_add_windows_resources(update_host_v2 ${QELMAR_GEN_DIR}/qelmar_v2_version.rc)
  add_dependencies(update_tests update_host update_host_v2)
  # The test program reads and writes the server's folder through Wine's Z: drive.
  string(REPLACE "/" "\\" update_dir_for_tests "Z:${QELMAR_UPDATE_TEST_DIR}")
  set(update_test_env ${QELMAR_TEST_ENV})
  set(launcher_v2 ${CMAKE_BINARY_DIR}/bin/qelmar_v2.exe)
else()
  target_sources(update_tests PRIVATE ${QELMAR_GEN_DIR}/version_block.cpp)
  set(update_dir_for_tests ${QELMAR_UPDATE_TEST_DIR})
  # A sandbox of its own, so that it never meets the other test programs' data folder.
  set(update_home ${QELMAR_UPDATE_TEST_DIR}/home)
  file(MAKE_DIRECTORY ${update_home})
  set(update_test_env "HOME=${update_home}" "XDG_DATA_HOME=${update_home}/.local/share"
      "XDG_CONFIG_HOME=${update_home}/.config" "QELMAR_TEST_SANDBOX=1")
  set(launcher_v2 ${CMAKE_BINARY_DIR}/bin/qelmar_v2)
endif()
add_dependencies(update_tests qelmar qelmar_v2)
# Signed downloads of chosen versions, and the launcher's stages as a program of their own
# (cmake/install.cmake).
set(update_offers fixture_install_helper fixture_install_v2_0_0_0 fixture_install_v1_0_0_10
    fixture_install_v0_9_0_0 fixture_plain)
add_dependencies(update_tests ${update_offers} fixture_stage)
set(update_offer_args)
foreach(t ${update_offers})
  list(APPEND update_offer_args --offer ${CMAKE_BINARY_DIR}/bin/${t}${CMAKE_EXECUTABLE_SUFFIX})
endforeach()
if(NOT WIN32)
  list(APPEND update_offer_args --offer ${CMAKE_SOURCE_DIR}/tests/fixtures/record_args.sh)
endif()

set(update_server ${CMAKE_SOURCE_DIR}/tests/update/update_server.py)
add_test(NAME update_server_start
  COMMAND ${QELMAR_PYTHON} ${update_server} start ${QELMAR_UPDATE_TEST_DIR}
          --key ${QELMAR_UPDATE_TEST_SIGNING_KEY} --launcher ${launcher_v2} ${update_offer_args})
add_test(NAME update_server_stop
  COMMAND ${QELMAR_PYTHON} ${update_server} stop ${QELMAR_UPDATE_TEST_DIR})
set_tests_properties(update_server_start PROPERTIES FIXTURES_SETUP update_server)
set_tests_properties(update_server_stop PROPERTIES FIXTURES_CLEANUP update_server)

add_test(NAME update_tests COMMAND update_tests)
set_tests_properties(update_tests PROPERTIES
  FIXTURES_REQUIRED update_server
  ENVIRONMENT "${update_test_env};QELMAR_UPDATE_TEST_DIR=${update_dir_for_tests}")

# The hand-over between real launcher processes (its own interface server).
set(update_e2e ${CMAKE_SOURCE_DIR}/tests/e2e/update_handover_e2e.py)
if(WIN32)
  add_test(NAME update_handover_e2e
    COMMAND ${QELMAR_PYTHON} ${update_e2e} --edition windows --bin ${CMAKE_BINARY_DIR}/bin
            --key ${QELMAR_UPDATE_TEST_SIGNING_KEY} --spawn $<TARGET_FILE:spawn_job>)
  set_tests_properties(update_handover_e2e PROPERTIES ENVIRONMENT "${QELMAR_TEST_ENV}")
  add_dependencies(update_tests spawn_job)
else()
  # Under Xvfb with the demo web site (tests/e2e/harness.py): a normal start shows the
  # login window.
  add_test(NAME update_handover_e2e
    COMMAND ${QELMAR_PYTHON} ${update_e2e} --edition linux --bin ${CMAKE_BINARY_DIR}/bin
            --key ${QELMAR_UPDATE_TEST_SIGNING_KEY})
  set_tests_properties(update_handover_e2e PROPERTIES LABELS e2e TIMEOUT 900
    ENVIRONMENT "QELMAR_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endif()
# It needs a key to sign the new launcher with.
if(NOT QELMAR_UPDATE_TEST_SIGNING_KEY)
  set_tests_properties(update_handover_e2e update_server_start update_tests PROPERTIES DISABLED TRUE)
endif()

# The demo servers themselves (the tests above and the demo rely on them), on Linux.
if(NOT WIN32)
  add_test(NAME demo_servers
    COMMAND ${QELMAR_PYTHON} ${CMAKE_SOURCE_DIR}/tools/demo_site/test_servers.py)
  set_tests_properties(demo_servers PROPERTIES TIMEOUT 120)
endif()
