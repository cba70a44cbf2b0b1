# What an SDK put in bin/ is listed in build/<target>/sdk_bin_files.txt, so that a later configure
# takes away what the SDK that it is given, or none, no longer ships: the programs would load it
# still, a plug-in of a name that the SDK no longer has, say, or an SDK's runtime in place of the
# stand-in's. What configure puts in bin/ itself stays, put back in its place
# (cmake/dependencies.cmake), and what the build makes there is made again.

# halvorn_sdk_bin_files([FILE...]): the SDK's files now in bin/, relative to it; none without one.
function(halvorn_sdk_bin_files)
  set(list ${PROJECT_BINARY_DIR}/sdk_bin_files.txt)
  set(shipped ${ARGN})
  set(earlier)
  if(EXISTS ${list})
    file(STRINGS ${list} earlier)
  endif()
  set(why "which the SDK no longer ships")
  if(NOT shipped)
    set(why "which came from the SDK")
  endif()
  foreach(file ${earlier})
    if(file IN_LIST shipped OR file IN_LIST HALVORN_BIN_OWN_FILES)
      continue()
    endif()
    file(REMOVE ${HALVORN_BIN_DIR}/${file})
    message(STATUS "Removed bin/${file}, ${why}")
    # And the folders that it leaves empty.
    cmake_path(GET file PARENT_PATH folder)
    while(folder)
      file(GLOB left ${HALVORN_BIN_DIR}/${folder}/*)
      if(left)
        break()
      endif()
      file(REMOVE_RECURSE ${HALVORN_BIN_DIR}/${folder})
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
  if(shipped)
    list(JOIN shipped "\n" listed)
    file(WRITE ${list} "${listed}\n")
  else()
    file(REMOVE ${list})
  endif()
endfunction()
