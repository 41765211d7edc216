# Links the converters and the libraries the tool checks for next to the executable, to the
# system's files as they are now, and writes the bytes of the build check read from those very
# files into a header (touched only when they change). Included at configure time, and run as a
# script (cmake -P) at every build, so that a build after the tools were upgraded or replaced
# follows them. Needs CLIPORA_BIN_DIR, CLIPORA_CHECK_TEMPLATE and CLIPORA_CHECK_HEADER.

function(clipora_find_tool var program package)
  find_program(${var} ${program} NO_CACHE)
  if(NOT ${var})
    message(FATAL_ERROR "${program} not found: install the Debian package '${package}' "
                        "(sudo apt-get install ${package}) or run scripts/install-deps.sh")
  endif()
  file(REAL_PATH "${${var}}" real)
  set(${var} "${real}" PARENT_SCOPE)
endfunction()

clipora_find_tool(CLIPORA_FFMPEG ffmpeg ffmpeg)
clipora_find_tool(CLIPORA_MENCODER mencoder mencoder)
# FFmpeg's own prober tells the job what a source holds; it is not among the checked files: a job
# without it converts as if every source had a picture and sound.
clipora_find_tool(CLIPORA_FFPROBE ffprobe ffmpeg)

# The libraries are found where the dynamic linker finds them for the tools themselves.
function(clipora_find_linked_library var tool stem package)
  execute_process(COMMAND ldd "${tool}" OUTPUT_VARIABLE ldd_out ERROR_QUIET)
  string(REGEX MATCH "${stem}\\.so[.0-9]* => ([^ \n]+)" found "${ldd_out}")
  if(NOT found)
    message(FATAL_ERROR "${stem} not found beside ${tool}: install the Debian package '${package}'")
  endif()
  file(REAL_PATH "${CMAKE_MATCH_1}" real)
  set(${var} "${real}" PARENT_SCOPE)
endfunction()

set(CLIPORA_TOOL_LINKS "mencoder=${CLIPORA_MENCODER};ffmpeg=${CLIPORA_FFMPEG};ffprobe=${CLIPORA_FFPROBE}")
foreach(lib avcodec avdevice avfilter avformat avutil swscale)
  clipora_find_linked_library(path "${CLIPORA_FFMPEG}" lib${lib} ffmpeg)
  list(APPEND CLIPORA_TOOL_LINKS "lib${lib}.so=${path}")
  set(CLIPORA_LIB_${lib} "${path}")
endforeach()
clipora_find_linked_library(path "${CLIPORA_MENCODER}" libxvidcore mencoder)
list(APPEND CLIPORA_TOOL_LINKS "libxvidcore.so=${path}")

file(MAKE_DIRECTORY ${CLIPORA_BIN_DIR})
foreach(entry ${CLIPORA_TOOL_LINKS})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  file(CREATE_LINK "${target}" "${CLIPORA_BIN_DIR}/${name}" SYMBOLIC)
endforeach()

# Bytes at file offsets 1124, 1134, 1144 and 1154 (the second KiB's offsets 100..130).
function(clipora_check_bytes var file)
  file(SIZE "${file}" size)
  if(size LESS 2048)
    message(FATAL_ERROR "${file} is too short for the build check")
  endif()
  set(values "")
  foreach(offset 1124 1134 1144 1154)
    file(READ "${file}" byte OFFSET ${offset} LIMIT 1 HEX)
    list(APPEND values "0x${byte}")
  endforeach()
  string(REPLACE ";" ", " values "${values}")
  set(${var} "${values}" PARENT_SCOPE)
endfunction()

clipora_check_bytes(CLIPORA_CHECK_MENCODER "${CLIPORA_MENCODER}")
clipora_check_bytes(CLIPORA_CHECK_FFMPEG "${CLIPORA_FFMPEG}")
clipora_check_bytes(CLIPORA_CHECK_AVCODEC "${CLIPORA_LIB_avcodec}")
configure_file("${CLIPORA_CHECK_TEMPLATE}" "${CLIPORA_CHECK_HEADER}" @ONLY)
