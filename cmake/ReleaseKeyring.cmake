# The keyring gpgv checks yt-dlp's checksum lists against: yt-dlp's release key from
# resources/keys, in the binary form gpgv 2.2 reads (it takes no armoured keyrings), placed next to
# the program like the converters, where the program looks for it.
find_program(CLIPORA_GPG gpg)
if(NOT CLIPORA_GPG)
  message(FATAL_ERROR "gpg not found: install the Debian package 'gnupg' or run scripts/install-deps.sh")
endif()
set(CLIPORA_RELEASE_KEY ${CMAKE_SOURCE_DIR}/resources/keys/yt-dlp-release.asc)
set(CLIPORA_RELEASE_KEYRING ${CLIPORA_BIN_DIR}/yt-dlp-release.gpg)
# gpg gets a home of its own in the build folder: the builder's keys and settings play no part.
set(CLIPORA_GPG_HOME ${CMAKE_BINARY_DIR}/gnupg-home)
add_custom_command(
  OUTPUT ${CLIPORA_RELEASE_KEYRING}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CLIPORA_GPG_HOME}
  COMMAND chmod 700 ${CLIPORA_GPG_HOME}
  COMMAND ${CLIPORA_GPG} --homedir ${CLIPORA_GPG_HOME} --batch --yes --dearmor
          --output ${CLIPORA_RELEASE_KEYRING} ${CLIPORA_RELEASE_KEY}
  DEPENDS ${CLIPORA_RELEASE_KEY}
  COMMENT "Making the keyring of yt-dlp's release key"
  VERBATIM)
add_custom_target(clipora_keyring ALL DEPENDS ${CLIPORA_RELEASE_KEYRING})
