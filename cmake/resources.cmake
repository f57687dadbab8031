# Generated resources: the text list, the version block, the uninstall icon and the
# archive of first-run files. Windows compiles them into the .rc; Linux into C++ tables.

set(QELMAR_STRINGS_SRC ${QELMAR_RES_DIR}/strings.txt)

# Turns a version description (JSON) into the edition's version block source.
function(qelmar_version_block json out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${QELMAR_PYTHON} ${QELMAR_GEN_TOOL} version --edition ${QELMAR_EDITION}
            --spec ${json} --out ${out}
    DEPENDS ${json} ${QELMAR_GEN_TOOL}
    COMMENT "Version block ${out}" VERBATIM)
endfunction()

configure_file(${QELMAR_RES_DIR}/version.json.in ${QELMAR_GEN_DIR}/version.json @ONLY)
if(WIN32)
  qelmar_version_block(${QELMAR_GEN_DIR}/version.json ${QELMAR_GEN_DIR}/version.rc)
else()
  qelmar_version_block(${QELMAR_GEN_DIR}/version.json ${QELMAR_GEN_DIR}/version_block.cpp)
endif()

if(WIN32)
  set(QELMAR_STRINGS_OUT ${QELMAR_GEN_DIR}/strings.rc)
else()
  set(QELMAR_STRINGS_OUT ${QELMAR_GEN_DIR}/strings_table.cpp)
endif()
add_custom_command(OUTPUT ${QELMAR_STRINGS_OUT}
  COMMAND ${QELMAR_PYTHON} ${QELMAR_GEN_TOOL} strings --edition ${QELMAR_EDITION}
          --site ${QELMAR_SITE_URL} --api ${QELMAR_API_URL}
          --src ${QELMAR_STRINGS_SRC} --out ${QELMAR_STRINGS_OUT}
  DEPENDS ${QELMAR_STRINGS_SRC} ${QELMAR_GEN_TOOL}
  COMMENT "Text list" VERBATIM)

add_custom_command(OUTPUT ${QELMAR_GEN_DIR}/uninstall.ico
  COMMAND ${QELMAR_PYTHON} ${QELMAR_GEN_TOOL} icon --png ${QELMAR_RES_DIR}/images/uninstall-16.png
          --out ${QELMAR_GEN_DIR}/uninstall.ico
  DEPENDS ${QELMAR_RES_DIR}/images/uninstall-16.png ${QELMAR_GEN_TOOL}
  COMMENT "Uninstall icon" VERBATIM)

add_custom_command(OUTPUT ${QELMAR_GEN_DIR}/data.zip
  COMMAND ${QELMAR_PYTHON} ${QELMAR_GEN_TOOL} archive --out ${QELMAR_GEN_DIR}/data.zip
          systemset.ini=${QELMAR_RES_DIR}/archive/systemset.ini
          uninstall.ico=${QELMAR_GEN_DIR}/uninstall.ico
  DEPENDS ${QELMAR_RES_DIR}/archive/systemset.ini ${QELMAR_GEN_DIR}/uninstall.ico ${QELMAR_GEN_TOOL}
  COMMENT "First-run archive" VERBATIM)

# Skin images: res/images/<id>.png, bitmap 129 and icon 273.
file(GLOB QELMAR_PNG_FILES CONFIGURE_DEPENDS ${QELMAR_RES_DIR}/images/[0-9]*.png)
list(SORT QELMAR_PNG_FILES)
set(QELMAR_IMAGE_FILES ${QELMAR_PNG_FILES} ${QELMAR_RES_DIR}/images/129.bmp
    ${QELMAR_RES_DIR}/images/273.ico)
set(QELMAR_IMAGES_RC "")
set(QELMAR_IMAGE_BUNDLE "")
foreach(png ${QELMAR_PNG_FILES})
  get_filename_component(id ${png} NAME_WE)
  string(APPEND QELMAR_IMAGES_RC "${id} PNG \"${png}\"\n")
  list(APPEND QELMAR_IMAGE_BUNDLE PNG:${id}=${png})
endforeach()
string(APPEND QELMAR_IMAGES_RC "129 BITMAP \"${QELMAR_RES_DIR}/images/129.bmp\"\n")
string(APPEND QELMAR_IMAGES_RC "273 ICON \"${QELMAR_RES_DIR}/images/273.ico\"\n")
list(APPEND QELMAR_IMAGE_BUNDLE BMP:129=${QELMAR_RES_DIR}/images/129.bmp
     ICO:273=${QELMAR_RES_DIR}/images/273.ico)

if(WIN32)
  file(WRITE ${QELMAR_GEN_DIR}/images.rc.new "// Generated. Do not edit.\n${QELMAR_IMAGES_RC}")
  file(COPY_FILE ${QELMAR_GEN_DIR}/images.rc.new ${QELMAR_GEN_DIR}/images.rc ONLY_IF_DIFFERENT)
  set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
  add_custom_target(qelmar_resource_files DEPENDS
    ${QELMAR_STRINGS_OUT} ${QELMAR_GEN_DIR}/data.zip ${QELMAR_GEN_DIR}/version.rc)

  # Gives `target` the launcher's resources with the version block `version_rc`.
  function(qelmar_add_windows_resources target version_rc)
    set(QELMAR_VERSION_RC ${version_rc})
    configure_file(${QELMAR_RES_DIR}/qelmar.rc.in ${QELMAR_GEN_DIR}/${target}.rc @ONLY)
    set_source_files_properties(${QELMAR_GEN_DIR}/${target}.rc PROPERTIES
      OBJECT_DEPENDS "${QELMAR_STRINGS_OUT};${QELMAR_GEN_DIR}/data.zip;${version_rc};${QELMAR_IMAGE_FILES};${QELMAR_RES_DIR}/qelmar.manifest")
    target_sources(${target} PRIVATE ${QELMAR_GEN_DIR}/${target}.rc)
    add_dependencies(${target} qelmar_resource_files)
  endfunction()
  set(QELMAR_CORE_GENERATED "")
else()
  add_custom_command(OUTPUT ${QELMAR_GEN_DIR}/embedded_table.cpp
    COMMAND ${QELMAR_PYTHON} ${QELMAR_GEN_TOOL} bundle --out ${QELMAR_GEN_DIR}/embedded_table.cpp
            ZIP:269=${QELMAR_GEN_DIR}/data.zip ${QELMAR_IMAGE_BUNDLE}
    DEPENDS ${QELMAR_GEN_DIR}/data.zip ${QELMAR_IMAGE_FILES} ${QELMAR_GEN_TOOL}
    COMMENT "Embedded resources" VERBATIM)
  set(QELMAR_CORE_GENERATED ${QELMAR_STRINGS_OUT} ${QELMAR_GEN_DIR}/embedded_table.cpp)
endif()
