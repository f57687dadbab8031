# Fuzz targets of the parsers (included from the top CMakeLists.txt when QELMAR_FUZZ is on,
# in a build tree of their own: `cmake --preset fuzz`). Linux and clang only: each target is
# a libFuzzer program built with the address and undefined-behaviour sanitizers over the few
# portable sources the parsers need, not the GTK edition.
#
# ctest runs each target once over its seeds (tests/fuzz/corpus/<target> and the seeds made
# at build time); tools/fuzz.sh fuzzes each for a few seconds.

if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz build needs clang on Linux: cmake --preset fuzz")
endif()

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)

# The ZIP reader: Debian's minizip source (fetched by tools/install-deps.sh for the Windows
# edition) compiled here with coverage, so that the fuzzer sees its way through the
# archive's records; the system's library, the one the Linux edition links, without it.
if(EXISTS ${CMAKE_SOURCE_DIR}/third_party/minizip/unzip.c)
  add_library(qelmar_fuzz_minizip STATIC
    ${CMAKE_SOURCE_DIR}/third_party/minizip/unzip.c
    ${CMAKE_SOURCE_DIR}/third_party/minizip/ioapi.c)
  target_include_directories(qelmar_fuzz_minizip PUBLIC ${CMAKE_SOURCE_DIR}/third_party/minizip)
  target_compile_definitions(qelmar_fuzz_minizip PRIVATE NOUNCRYPT)
  target_compile_options(qelmar_fuzz_minizip PRIVATE -w -fsanitize=address,undefined
                         -fno-sanitize-recover=all -fsanitize=fuzzer-no-link)
  target_link_libraries(qelmar_fuzz_minizip PUBLIC ZLIB::ZLIB)
  set(QELMAR_FUZZ_ZIP qelmar_fuzz_minizip)
else()
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  set(QELMAR_FUZZ_ZIP PkgConfig::MINIZIP)
endif()

set(QELMAR_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

# The parsers and what they call, instrumented for coverage.
add_library(qelmar_fuzz_core STATIC
  src/base/text.cpp
  src/base/fileutil.cpp
  src/base/fileutil_linux.cpp
  src/base/process_linux.cpp
  src/base/resources_linux.cpp
  src/install/inifile.cpp
  src/install/settings.cpp
  src/install/settings_linux.cpp
  src/install/paths.cpp
  src/install/paths_linux.cpp
  src/install/texts.cpp
  src/install/texts_linux.cpp
  src/install/firstrun.cpp
  src/gamewindow/hotkeys.cpp
  src/update/fileinfo.cpp
  src/update/fileinfo_linux.cpp
  src/update/checkreply.cpp
  src/update/updatefile_linux.cpp
  ${QELMAR_CORE_GENERATED})
target_include_directories(qelmar_fuzz_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(qelmar_fuzz_core PRIVATE ${QELMAR_WARNINGS})
target_compile_definitions(qelmar_fuzz_core PRIVATE QELMAR_BUILD_SITE_URL="${QELMAR_SITE_URL}")
target_compile_options(qelmar_fuzz_core PUBLIC ${QELMAR_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
target_link_options(qelmar_fuzz_core PUBLIC ${QELMAR_FUZZ_FLAGS})
target_link_libraries(qelmar_fuzz_core PUBLIC ${QELMAR_FUZZ_ZIP} ZLIB::ZLIB OpenSSL::Crypto)

# Seeds that are bytes rather than text: version blocks, ELF images, ZIP archives.
set(QELMAR_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/seeds)
set(QELMAR_FUZZ_SEED_TOOL ${CMAKE_SOURCE_DIR}/tests/fuzz/make_seeds.py)
add_custom_command(OUTPUT ${QELMAR_FUZZ_SEEDS}/.made
  COMMAND ${QELMAR_PYTHON} ${QELMAR_FUZZ_SEED_TOOL} --out ${QELMAR_FUZZ_SEEDS}
          --version-json ${QELMAR_GEN_DIR}/version.json
  COMMAND ${CMAKE_COMMAND} -E touch ${QELMAR_FUZZ_SEEDS}/.made
  DEPENDS ${QELMAR_FUZZ_SEED_TOOL} ${QELMAR_GEN_TOOL} ${QELMAR_GEN_DIR}/version.json
  COMMENT "Fuzz seeds" VERBATIM)
add_custom_target(qelmar_fuzz_seeds ALL DEPENDS ${QELMAR_FUZZ_SEEDS}/.made)

enable_testing()
set(QELMAR_FUZZ_TARGETS settings hotkey versionblock elfsection archive entryname checkreply)
foreach(name ${QELMAR_FUZZ_TARGETS})
  add_executable(fuzz_${name} tests/fuzz/${name}_fuzz.cpp)
  target_compile_options(fuzz_${name} PRIVATE ${QELMAR_WARNINGS})
  target_link_libraries(fuzz_${name} PRIVATE qelmar_fuzz_core)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_${name} qelmar_fuzz_seeds)
  # Every seed and every input that once crashed a parser, run once.
  add_test(NAME fuzz_${name}_seeds
    COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${CMAKE_BINARY_DIR}/fuzz-tmp
            $<TARGET_FILE:fuzz_${name}> -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}
            ${QELMAR_FUZZ_SEEDS}/${name})
  set_tests_properties(fuzz_${name}_seeds PROPERTIES LABELS fuzz)
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-tmp)
