# Read by cpack when it makes the package. The files and the archive members carry the
# changelog's date, not the time of the build, unless the caller names a date itself.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_QELMAR_PACKAGE_EPOCH}")
endif()
