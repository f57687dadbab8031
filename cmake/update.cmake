# The self-update: the public key the launcher trusts, and a second build of the launcher
# with a newer version block, which the update tests and the demo offer as "the new
# launcher".

# ------------------------------------------------------------------ the trusted key
set(QELMAR_UPDATE_PUBLIC_KEY "" CACHE FILEPATH
    "Public key (DER SubjectPublicKeyInfo) whose signatures the self-update accepts. Empty: a key pair generated into the build tree (update-keys/), for the demo and the tests")
set(QELMAR_UPDATE_SIGNING_KEY "" CACHE FILEPATH
    "Private key (PEM) the tests and the demo sign launchers with. Empty: the generated key, when the public key is the generated one")

set(QELMAR_SIGN_TOOL ${CMAKE_SOURCE_DIR}/tools/demo_site/sign.sh)
if(QELMAR_UPDATE_PUBLIC_KEY)
  set(QELMAR_UPDATE_KEY_DER ${QELMAR_UPDATE_PUBLIC_KEY})
  set(QELMAR_UPDATE_TEST_SIGNING_KEY ${QELMAR_UPDATE_SIGNING_KEY})
else()
  # Made once per build tree; the private half never leaves it (build/ is ignored by git).
  set(key_dir ${CMAKE_BINARY_DIR}/update-keys)
  if(NOT EXISTS ${key_dir}/public.der OR NOT EXISTS ${key_dir}/private.pem)
    execute_process(COMMAND bash ${QELMAR_SIGN_TOOL} keygen ${key_dir}
                    RESULT_VARIABLE keygen_result OUTPUT_QUIET ERROR_VARIABLE keygen_error)
    if(NOT keygen_result EQUAL 0)
      message(FATAL_ERROR "Generating the update key pair failed: ${keygen_error}")
    endif()
  endif()
  set(QELMAR_UPDATE_KEY_DER ${key_dir}/public.der)
  set(QELMAR_UPDATE_TEST_SIGNING_KEY ${key_dir}/private.pem)
  if(QELMAR_UPDATE_SIGNING_KEY)
    set(QELMAR_UPDATE_TEST_SIGNING_KEY ${QELMAR_UPDATE_SIGNING_KEY})
  endif()
endif()

if(NOT EXISTS ${QELMAR_UPDATE_KEY_DER})
  message(FATAL_ERROR "QELMAR_UPDATE_PUBLIC_KEY: no file at ${QELMAR_UPDATE_KEY_DER}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QELMAR_UPDATE_KEY_DER})
file(READ ${QELMAR_UPDATE_KEY_DER} key_hex HEX)
string(LENGTH "${key_hex}" key_hex_length)
if(key_hex_length LESS 64 OR NOT key_hex MATCHES "^30")
  message(FATAL_ERROR "${QELMAR_UPDATE_KEY_DER} is not a DER public key")
endif()
math(EXPR key_size "${key_hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," key_bytes "${key_hex}")
file(WRITE ${QELMAR_GEN_DIR}/update_public_key.cpp.new
"// Generated from ${QELMAR_UPDATE_KEY_DER}. Do not edit.
#include <cstddef>

namespace qelmar {

extern const unsigned char kUpdatePublicKeyDer[] = {
    ${key_bytes}
};
extern const std::size_t kUpdatePublicKeyDerSize = ${key_size};

}  // namespace qelmar
")
file(COPY_FILE ${QELMAR_GEN_DIR}/update_public_key.cpp.new ${QELMAR_GEN_DIR}/update_public_key.cpp
     ONLY_IF_DIFFERENT)
target_sources(qelmar_core PRIVATE ${QELMAR_GEN_DIR}/update_public_key.cpp)

# ------------------------------------------------------------------ the download's bound
set(QELMAR_MAX_DOWNLOAD_SIZE 268435456 CACHE STRING
    "Largest launcher (bytes) the self-update downloads: a longer announced or received body is a failed download")
if(NOT QELMAR_MAX_DOWNLOAD_SIZE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "QELMAR_MAX_DOWNLOAD_SIZE must be a positive number of bytes, not '${QELMAR_MAX_DOWNLOAD_SIZE}'")
endif()
target_compile_definitions(qelmar_core PRIVATE QELMAR_MAX_DOWNLOAD_SIZE=${QELMAR_MAX_DOWNLOAD_SIZE}LL)

# ------------------------------------------------------------------ the newer launcher
# The same program with another version block: what a launcher update delivers.
set(QELMAR_UPDATE_NEW_VERSION "2.0.0.0" CACHE STRING
    "Version block of the second launcher build (qelmar_v2) used by the update tests and demo")

function(qelmar_add_launcher_build target version)
  set(QELMAR_FILE_VERSION ${version})
  configure_file(${QELMAR_RES_DIR}/version.json.in ${QELMAR_GEN_DIR}/${target}_version.json @ONLY)
  if(WIN32)
    qelmar_version_block(${QELMAR_GEN_DIR}/${target}_version.json
                         ${QELMAR_GEN_DIR}/${target}_version.rc)
    add_executable(${target} WIN32 ${CMAKE_SOURCE_DIR}/src/app/main_win.cpp)
    target_link_options(${target} PRIVATE -municode)
    qelmar_add_windows_resources(${target} ${QELMAR_GEN_DIR}/${target}_version.rc)
  else()
    qelmar_version_block(${QELMAR_GEN_DIR}/${target}_version.json
                         ${QELMAR_GEN_DIR}/${target}_version_block.cpp)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/src/app/main_linux.cpp
                   ${QELMAR_GEN_DIR}/${target}_version_block.cpp)
  endif()
  target_compile_options(${target} PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(${target} PRIVATE qelmar_core)
endfunction()

qelmar_add_launcher_build(qelmar_v2 ${QELMAR_UPDATE_NEW_VERSION})

# ------------------------------------------------------------------ benchmark
# bench/download_bench.py compares the download code with curl (Linux edition).
if(NOT WIN32)
  add_executable(download_bench ${CMAKE_SOURCE_DIR}/bench/download_bench.cpp)
  target_compile_options(download_bench PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(download_bench PRIVATE qelmar_core)
endif()

# ------------------------------------------------------------------ demo
# build/<preset>/update-demo/: the newer launcher under the launcher's own name, signed
# with the build's key, and an interface-server configuration that offers it to every
# launcher older than it:
#   tools/serve_demo.sh --files build/linux/update-demo/files \
#                       --config build/linux/update-demo/config.json
if(QELMAR_UPDATE_TEST_SIGNING_KEY)
  set(demo_dir ${CMAKE_BINARY_DIR}/update-demo)
  set(demo_file ${demo_dir}/files/qelmar${CMAKE_EXECUTABLE_SUFFIX})
  file(MAKE_DIRECTORY ${demo_dir}/files)
  file(WRITE ${demo_dir}/config.json.new
       "{\"current_version\": \"${QELMAR_UPDATE_NEW_VERSION}\", \"launcher_file\": \"qelmar${CMAKE_EXECUTABLE_SUFFIX}\"}\n")
  file(COPY_FILE ${demo_dir}/config.json.new ${demo_dir}/config.json ONLY_IF_DIFFERENT)
  add_custom_command(OUTPUT ${demo_file} ${demo_file}.sig
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qelmar_v2> ${demo_file}
    COMMAND bash ${QELMAR_SIGN_TOOL} sign ${QELMAR_UPDATE_TEST_SIGNING_KEY} ${demo_file}
    DEPENDS qelmar_v2 ${QELMAR_SIGN_TOOL}
    COMMENT "Signed newer launcher for the update demo" VERBATIM)
  add_custom_target(update_demo_files ALL DEPENDS ${demo_file} ${demo_file}.sig)
endif()
