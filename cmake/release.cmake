# The target release_zip: bin/ packed as a release archive, every file under one top folder, with
# its SHA-256 beside it in the form of sha256sum. Every build packs it: the updater's tests install this
# very file.
set(HALVORN_RELEASE_FOLDER "Release-${PROJECT_VERSION}")
set(HALVORN_RELEASE_ZIP
  ${PROJECT_BINARY_DIR}/release/halvorn-${PROJECT_VERSION}-${HALVORN_TARGET}.zip)

add_custom_target(release_zip ALL
  COMMAND ${CMAKE_COMMAND} -DBIN=${HALVORN_BIN_DIR} -DTOP=${HALVORN_RELEASE_FOLDER}
    -DOUTPUT=${HALVORN_RELEASE_ZIP} -P ${CMAKE_CURRENT_LIST_DIR}/pack_release.cmake
  COMMENT "Packing ${HALVORN_RELEASE_ZIP}")
add_dependencies(release_zip programs)
