# Installs Clipora as a desktop program and makes its Debian package (cpack -G DEB, or
# scripts/package.sh from a clean clone).
#
# The program folder is installed as the build lays it out: the executable next to links to the
# system's converters and to the libraries the build check asks for (CLIPORA_TOOL_LINKS of
# cmake/ConverterTools.cmake, the one list of them). The program looks for its converters next to
# its own executable, so the command on PATH is a link to it. The package depends on the packages
# that own the files the links point to, found here from the list, so the links always resolve.
#
# The build check compares bytes compiled in from the tools the program was built against, so a
# package works on the machine (and distribution release) whose tools it was built with: build it
# where it is installed.

set(CLIPORA_INSTALL_PROGRAM_DIR lib/clipora)
set(CLIPORA_PACKAGE_PREFIX /usr)
set(CLIPORA_PACKAGE_PROGRAM_FOLDER ${CLIPORA_PACKAGE_PREFIX}/${CLIPORA_INSTALL_PROGRAM_DIR})

# The prober beside the converters' links, where the program looks for it.
install(TARGETS clipora clipora-probe RUNTIME DESTINATION ${CLIPORA_INSTALL_PROGRAM_DIR})

# A link in the installed tree, relative to where it is installed (the prefix is only known
# then: cpack and "cmake --install --prefix" differ), so that it keeps working when the tree is
# seen from elsewhere.
function(clipora_install_link folder name target)
  install(CODE "
    set(folder \"\${CMAKE_INSTALL_PREFIX}/${folder}\")
    set(target \"${target}\")
    if(IS_ABSOLUTE \"\${target}\")
      file(RELATIVE_PATH target \"\${folder}\" \"\${target}\")
    endif()
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${folder}/${name} -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${folder}/${name}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${folder}/${name}\")
  ")
endfunction()

set(CLIPORA_TOOL_FILES "")
foreach(entry ${CLIPORA_TOOL_LINKS})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  clipora_install_link(${CLIPORA_INSTALL_PROGRAM_DIR} ${name} ${target})
  list(APPEND CLIPORA_TOOL_FILES "${target}")
endforeach()
clipora_install_link(bin clipora ../${CLIPORA_INSTALL_PROGRAM_DIR}/clipora)
# yt-dlp's release key, which the fetch of a current yt-dlp checks the signature against.
install(FILES ${CLIPORA_RELEASE_KEYRING} DESTINATION ${CLIPORA_INSTALL_PROGRAM_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/resources/clipora.desktop DESTINATION share/applications)
# Debian wants manual pages compressed, and reproducibly so (-n: no name or time in the header).
set(CLIPORA_MANUAL_PAGE ${CMAKE_BINARY_DIR}/man/clipora.1.gz)
add_custom_command(OUTPUT ${CLIPORA_MANUAL_PAGE}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/clipora.1 ${CMAKE_BINARY_DIR}/man/
                   COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/clipora.1
                   DEPENDS ${CMAKE_SOURCE_DIR}/resources/clipora.1
                   COMMENT "Compressing the manual page" VERBATIM)
add_custom_target(clipora_manual_page DEPENDS ${CLIPORA_MANUAL_PAGE})
add_dependencies(clipora clipora_manual_page)
install(FILES ${CLIPORA_MANUAL_PAGE} DESTINATION share/man/man1)
foreach(size 16 32)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/clipora-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME clipora.png)
endforeach()
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/clipora-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME clipora.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/clipora.svg DESTINATION share/icons/hicolor/scalable/apps)

# Debian wants the copyright and the change log of every package in its documentation folder.
set(CLIPORA_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CLIPORA_PACKAGE_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CLIPORA_PACKAGE_DIR}/changelog RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip failed on the package's change log")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CLIPORA_PACKAGE_DIR}/changelog.gz
        DESTINATION share/doc/clipora)
configure_file(${CMAKE_SOURCE_DIR}/packaging/postrm.in ${CLIPORA_PACKAGE_DIR}/postrm @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

# The Debian packages that own the converter files the program folder links to.
function(clipora_owning_packages var)
  set(packages "")
  foreach(file ${ARGN})
    set(owner "")
    # Merged /usr: a library may be registered under /lib rather than /usr/lib.
    string(REGEX REPLACE "^/usr/" "/" alias "${file}")
    foreach(candidate "${file}" "${alias}")
      execute_process(COMMAND dpkg-query -S "${candidate}" OUTPUT_VARIABLE found ERROR_QUIET
                      RESULT_VARIABLE failed)
      if(NOT failed AND found MATCHES "^([a-z0-9][a-z0-9.+-]+)(:[a-z0-9]+)?: ")
        set(owner ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
    if(owner)
      list(APPEND packages ${owner})
    else()
      message(WARNING "${file} belongs to no Debian package: the package will not depend on it")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  set(${var} ${packages} PARENT_SCOPE)
endfunction()

find_program(CLIPORA_DPKG_QUERY dpkg-query)
if(CLIPORA_DPKG_QUERY)
  clipora_owning_packages(CLIPORA_TOOL_PACKAGES ${CLIPORA_TOOL_FILES})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clipora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CLIPORA_PACKAGE_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of videos into files a Sony PSP plays")
# One line per line of the control file's long description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Clipora turns videos into files a Sony PSP handheld plays. Give it a local"
  "video file or the address of a video web page, pick an output folder and"
  "press Convert: it writes a PSP MP4 (H.264 Main profile, 480 x 272, AAC) or,"
  "when only the sound is wanted, an MP3, named after the video's title."
  "FFmpeg and MEncoder do the conversion.")
set(CPACK_PACKAGE_CONTACT "Clipora maintainers <maintainers@clipora.example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://clipora.example.org/)
# Qt, libcurl, the C++ runtime and the prober's FFmpeg libraries come from the executables' own
# library needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# gpgv checks the signature of a fetched yt-dlp's checksums; python3 runs that yt-dlp (3.10 or later).
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${CLIPORA_TOOL_PACKAGES};gpgv;python3 (>= 3.10)")
# Debian's yt-dlp is the fall-back for pages when no current one was fetched; Tahoma from fonts-wine is the font the window's
# layout was drawn with (without it, Qt's fallback font may not fit the fixed layout).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "yt-dlp, fonts-wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CLIPORA_PACKAGE_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
