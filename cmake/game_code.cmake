# The translated game, as the SDK's recompiler leaves it: a folder of sources, its guest function
# table among them, and their precompiled header. The game program compiles them itself, into the
# libraries that HALVORN_GAME_CODE names (HALVORN_GAME_OBJECTS those compiled here), and links them
# whole (src/CMakeLists.txt):
#   in the tree         the sample title, which stands where the recompiler's output will
#                       (standin/title)
#   HALVORN_GAME_CODE_DIR  every .cpp below the folder, with the folder on their include path
#   HALVORN_GAME_LIBRARY   or a vendor's archive of them compiled: lib<name>.a in the SDK's lib/
# Out of the tree the folder is, by default, the one that the SDK carries in generated/.

set(HALVORN_GAME_CODE_DIR "" CACHE PATH
  "The recompiler's output; empty: the SDK's generated/, or in the tree the sample title")
set(HALVORN_GAME_CODE_HEADER standin/title/guest_code.h CACHE STRING
  "The precompiled header of the recompiler's output, relative to its folder")
set(HALVORN_GAME_LIBRARY "" CACHE STRING
  "In place of the sources, the translated game compiled: lib<name>.a in the SDK's lib folder")

# Compiles the sources of `target` as the recompiler's output, with its precompiled header.
function(halvorn_compile_as_game_code target folder)
  target_precompile_headers(${target} PRIVATE ${folder}/${HALVORN_GAME_CODE_HEADER})
  # ccache reuses a compilation with a precompiled header only when told that it may. The header
  # names its files by absolute path, so such a compilation is reused only in the folder that made
  # it: these take no base folder, or a clone elsewhere would read the other tree's files.
  if(CCACHE)
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE}")
  endif()
endfunction()

if(NOT HALVORN_SDK_DIR)
  # standin/title defines them: the game's D3D library apart, for the tests.
  set(HALVORN_GAME_CODE sample_title sample_d3d)
  set(HALVORN_GAME_OBJECTS ${HALVORN_GAME_CODE})
  return()
endif()

if(HALVORN_GAME_LIBRARY)
  set(archive ${HALVORN_SDK_DIR}/lib/lib${HALVORN_GAME_LIBRARY}.a)
  if(NOT EXISTS ${archive})
    message(FATAL_ERROR "The SDK lacks ${archive}, which HALVORN_GAME_LIBRARY names")
  endif()
  add_library(${HALVORN_GAME_LIBRARY} STATIC IMPORTED GLOBAL)
  set_target_properties(${HALVORN_GAME_LIBRARY} PROPERTIES IMPORTED_LOCATION ${archive})
  set(HALVORN_GAME_CODE $<LINK_LIBRARY:WHOLE_ARCHIVE,${HALVORN_GAME_LIBRARY}>)
  return()
endif()

if(NOT HALVORN_GAME_CODE_DIR)
  set(HALVORN_GAME_CODE_DIR ${HALVORN_SDK_DIR}/generated)
endif()
if(NOT EXISTS ${HALVORN_GAME_CODE_DIR}/${HALVORN_GAME_CODE_HEADER})
  message(FATAL_ERROR "${HALVORN_GAME_CODE_DIR} holds no ${HALVORN_GAME_CODE_HEADER}: it is not the "
    "recompiler's output. Set HALVORN_GAME_CODE_DIR, or HALVORN_GAME_LIBRARY for an archive.")
endif()
file(GLOB_RECURSE game_code_sources CONFIGURE_DEPENDS ${HALVORN_GAME_CODE_DIR}/*.cpp)
add_library(game_code STATIC ${game_code_sources})
# The sample title's D3D library takes the console's register layouts from the headers of the
# SDK code compiled into the program; generated code finds no more there than it brings.
target_include_directories(game_code PRIVATE ${HALVORN_GAME_CODE_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(game_code PRIVATE qorruntime)
halvorn_compile_as_game_code(game_code ${HALVORN_GAME_CODE_DIR})
set(HALVORN_GAME_CODE game_code)
set(HALVORN_GAME_OBJECTS game_code)
