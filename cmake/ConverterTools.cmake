# Places the converters and the libraries the tool checks for next to the executable, as links
# to the system's files, and compiles in the bytes of the build check read from those very files,
# so the check passes exactly for the tool builds this program was built against. Done now, so
# that a missing tool stops the configuration with the package to install, and again at every
# build (clipora_converters, which clipora_mediacore depends on): an upgrade of ffmpeg or mencoder
# then needs no new configuration.
set(CLIPORA_CHECK_TEMPLATE ${CMAKE_SOURCE_DIR}/cmake/BuildCheckValues.h.in)
set(CLIPORA_CHECK_HEADER ${CMAKE_BINARY_DIR}/generated/BuildCheckValues.h)
include(${CMAKE_CURRENT_LIST_DIR}/PlaceConverters.cmake)

add_custom_target(clipora_converters ALL
  COMMAND ${CMAKE_COMMAND} -DCLIPORA_BIN_DIR=${CLIPORA_BIN_DIR}
          -DCLIPORA_CHECK_TEMPLATE=${CLIPORA_CHECK_TEMPLATE} -DCLIPORA_CHECK_HEADER=${CLIPORA_CHECK_HEADER}
          -P ${CMAKE_CURRENT_LIST_DIR}/PlaceConverters.cmake
  BYPRODUCTS ${CLIPORA_CHECK_HEADER}
  COMMENT "Linking the converters and reading their build check bytes"
  VERBATIM)
