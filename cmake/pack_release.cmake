# cmake -DBIN=folder -DTOP=name -DOUTPUT=file.zip -P pack_release.cmake
# Leaves out what a run of the programs made in bin/: a release never brings the player's files.

cmake_path(GET OUTPUT PARENT_PATH folder)
cmake_path(GET OUTPUT FILENAME name)
set(work ${folder}/packing)
file(REMOVE_RECURSE ${work})
file(REMOVE ${OUTPUT} ${OUTPUT}.sha256)
file(COPY ${BIN}/ DESTINATION ${work}/${TOP}
  PATTERN userdata EXCLUDE PATTERN assets EXCLUDE PATTERN logs EXCLUDE PATTERN update EXCLUDE
  PATTERN *.toml EXCLUDE)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${TOP}
  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${work})
file(SHA256 ${OUTPUT} digest)
file(WRITE ${OUTPUT}.sha256 "${digest}  ${name}\n")
