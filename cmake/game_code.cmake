# The translated game, as the SDK's recompiler leaves it: a folder of sources, its guest function
# table among them, and their precompiled header. The game program compiles them itself, into the
# libraries that HALVORN_GAME_CODE names (HALVORN_GAME_OBJECTS those compiled here), and links them
# whole (src/CMakeLists.txt):
#   in the tree         the sample title, which stands where the recompiler's output will
#                       (standin/title)
#   HALVORN_GAME_CODE_DIR  every .cpp below the folder, with the folder on their include path; in
#                       the tree too, against the stand-in runtime
#   HALVORN_GAME_LIBRARY   or a vendor's archive of them compiled: lib<name>.a in the SDK's lib/
# Out of the tree the folder is, by default, the one that the SDK carries in generated/.
#
# Game code sees its own folder, what HALVORN_GAME_CODE_INCLUDES adds and the runtime's headers, and
# nothing of the program's: what compiles here compiles against the real SDK as well.

set(HALVORN_GAME_CODE_DIR "" CACHE PATH
  "The recompiler's output; empty: the SDK's generated/, or in the tree the sample title")
set(_game_code_default_header standin/title/guest_code.h)
set(HALVORN_GAME_CODE_HEADER ${_game_code_default_header} CACHE STRING
  "The precompiled header of the recompiler's output, relative to its folder")
set(HALVORN_GAME_LIBRARY "" CACHE STRING
  "In place of the sources, the translated game compiled: lib<name>.a in the SDK's lib folder")
set(HALVORN_GAME_CODE_OPTIONS "" CACHE STRING
  "Compiler options for the translated game alone (a list), after the program's own; a -std= among them is its standard")
set(HALVORN_GAME_CODE_DEFINITIONS "" CACHE STRING
  "Preprocessor definitions for the translated game alone (a list of NAME or NAME=VALUE)")
set(HALVORN_GAME_CODE_INCLUDES "" CACHE STRING
  "Further include folders for the translated game alone (a list), such as the recompiler's own")

# What game code may include of the runtime: its public headers with ImGui's, and spdlog's with
# the fmt under it (the runtime's loggers are spdlog's), and its library. Each target is taken for
# its library alone: in the tree the runtime's own would carry the top folder of the tree, and
# spdlog's the folder where the set-up put every library that it built, SDL3, glslang and
# GoogleTest among them. So spdlog and fmt are seen through a folder that holds them alone.
add_library(game_code_runtime INTERFACE)
if(HALVORN_SDK_DIR)
  set(_game_code_runtime_headers qorruntime)
else()
  target_include_directories(game_code_runtime INTERFACE ${PROJECT_SOURCE_DIR}/standin/runtime/include)
  set(_game_code_runtime_headers deps_imgui)
endif()
set(_game_code_library_headers ${PROJECT_BINARY_DIR}/game_code_include)
get_target_property(_game_code_folders deps_spdlog INTERFACE_INCLUDE_DIRECTORIES)
foreach(library spdlog fmt)
  foreach(folder ${_game_code_folders})
    if(IS_DIRECTORY ${folder}/${library})
      file(MAKE_DIRECTORY ${_game_code_library_headers})
      file(CREATE_LINK ${folder}/${library} ${_game_code_library_headers}/${library} SYMBOLIC)
    endif()
  endforeach()
endforeach()
# The targets' own properties, not those that they pass on from what they link.
get_target_property(_game_code_folders ${_game_code_runtime_headers} INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(game_code_runtime SYSTEM INTERFACE
  ${_game_code_folders} ${_game_code_library_headers})
foreach(library ${_game_code_runtime_headers} deps_spdlog deps_fmt)
  get_target_property(_game_code_definitions ${library} INTERFACE_COMPILE_DEFINITIONS)
  if(_game_code_definitions)
    target_compile_definitions(game_code_runtime INTERFACE ${_game_code_definitions})
  endif()
endforeach()
target_link_libraries(game_code_runtime INTERFACE $<LINK_ONLY:qorruntime> $<LINK_ONLY:deps::spdlog>)

# What clang needs besides the headers' folders and definitions to read them for the program's
# target: on Windows, the MinGW compiler's own standard library and system headers, where `long` is
# 32 bits.
set(HALVORN_CLANG_TARGET)
if(WIN32)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -E -x c++ - -v INPUT_FILE /dev/null
    OUTPUT_QUIET ERROR_VARIABLE search)
  string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
    search "${search}")
  string(REGEX MATCHALL "[^ \n]+" search "${search}")
  list(TRANSFORM search PREPEND -isystem)
  set(HALVORN_CLANG_TARGET --target=x86_64-w64-mingw32 -nostdinc -nostdinc++ ${search})
endif()
# The runtime's headers as game code sees them, one compiler argument a line, for clang to read
# their declarations (scripts/check_game_code --build).
list(JOIN HALVORN_CLANG_TARGET "\n" _clang_target)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/game_code_headers.txt CONTENT "-std=c++20
-I$<JOIN:$<TARGET_PROPERTY:game_code_runtime,INTERFACE_INCLUDE_DIRECTORIES>,\n-I>
-D$<JOIN:$<TARGET_PROPERTY:game_code_runtime,INTERFACE_COMPILE_DEFINITIONS>,\n-D>
${_clang_target}
")

include(${CMAKE_CURRENT_LIST_DIR}/game_code_fits.cmake)

# halvorn_game_code(target FOLDER dir HEADER file [SOURCES file...] [LINK lib...] [WARNINGS]
#     [FITS]): compiles the sources as the recompiler's output, with its precompiled header
# FOLDER/HEADER and FOLDER on the include path. LINK names libraries that it needs at link time
# only: it includes none of their headers. WARNINGS holds it to our own warnings, for the sample
# title. FITS compiles in the same way what holds its declarations of the hooks and its register
# file to the program's (target_fits, cmake/game_code_fits.cmake), which the library waits for.
function(halvorn_game_code target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WARNINGS;FITS" "FOLDER;HEADER" "SOURCES;LINK")
  add_library(${target} STATIC ${arg_SOURCES})
  set(compiled ${target})
  if(arg_FITS)
    _game_code_fits_source(source)
    add_library(${target}_fits OBJECT ${source})
    add_dependencies(${target} ${target}_fits)
    list(APPEND compiled ${target}_fits)
  endif()
  foreach(library ${arg_LINK})
    target_link_libraries(${target} PRIVATE $<LINK_ONLY:${library}>)
  endforeach()
  foreach(each ${compiled})
    target_include_directories(${each} PRIVATE ${arg_FOLDER} ${HALVORN_GAME_CODE_INCLUDES})
    target_compile_definitions(${each} PRIVATE ${HALVORN_GAME_CODE_DEFINITIONS})
    if(arg_WARNINGS)
      target_compile_options(${each} PRIVATE ${HALVORN_WARNINGS})
    endif()
    target_compile_options(${each} PRIVATE ${_game_code_options})
    if(_game_code_standard)
      set_target_properties(${each} PROPERTIES
        CXX_STANDARD ${_game_code_standard} CXX_EXTENSIONS ${_game_code_extensions})
    endif()
    target_link_libraries(${each} PRIVATE game_code_runtime)
    target_precompile_headers(${each} PRIVATE ${arg_FOLDER}/${arg_HEADER})
    # ccache reuses a compilation with a precompiled header only when told that it may. The header
    # names its files by absolute path, so such a compilation is reused only in the folder that
    # made it: these take no base folder, or a clone elsewhere would read the other tree's files.
    if(CCACHE)
      set_target_properties(${each} PROPERTIES
        CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE}")
    endif()
  endforeach()
endfunction()

# A setting that would not be used is refused, never passed over.
if(HALVORN_GAME_LIBRARY AND HALVORN_GAME_CODE_DIR)
  message(FATAL_ERROR "HALVORN_GAME_LIBRARY and HALVORN_GAME_CODE_DIR both name the translated "
    "game: give the archive or the sources, not both.")
endif()
if(HALVORN_GAME_LIBRARY AND NOT HALVORN_SDK_DIR)
  message(FATAL_ERROR "HALVORN_GAME_LIBRARY names an archive in the SDK's lib/, and "
    "HALVORN_SDK_DIR is not set. Set it, or give the sources in HALVORN_GAME_CODE_DIR to build "
    "them against the stand-in runtime.")
endif()
foreach(setting HALVORN_GAME_CODE_OPTIONS HALVORN_GAME_CODE_DEFINITIONS HALVORN_GAME_CODE_INCLUDES)
  if(HALVORN_GAME_LIBRARY AND ${setting})
    message(FATAL_ERROR "${setting} is for compiling the recompiler's sources, and "
      "HALVORN_GAME_LIBRARY takes them compiled: leave it out.")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/game_code_options.cmake)

if(NOT HALVORN_GAME_CODE_HEADER STREQUAL _game_code_default_header)
  if(HALVORN_GAME_LIBRARY)
    message(FATAL_ERROR "HALVORN_GAME_CODE_HEADER is the precompiled header of the recompiler's "
      "sources, and HALVORN_GAME_LIBRARY takes them compiled: leave it out.")
  elseif(NOT HALVORN_GAME_CODE_DIR AND NOT HALVORN_SDK_DIR)
    message(FATAL_ERROR "HALVORN_GAME_CODE_HEADER is the precompiled header of the recompiler's "
      "output in HALVORN_GAME_CODE_DIR, which is not set; the sample title keeps its own.")
  endif()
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

if(NOT HALVORN_SDK_DIR)
  # The sample title's folder, laid out as the SDK's generated/ carries it (the title, the
  # stand-ins' support and the packet writer), made of links into the tree, so that the title sees
  # no more of the tree than it will out of it. The tests build it whatever the game program takes.
  set(HALVORN_SAMPLE_TITLE_DIR ${PROJECT_BINARY_DIR}/sample_title_code)
  foreach(path standin/title standin/support standin/authoring/pm4.h)
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${HALVORN_SAMPLE_TITLE_DIR}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${HALVORN_SAMPLE_TITLE_DIR}/${path} SYMBOLIC)
  endforeach()
  if(NOT HALVORN_GAME_CODE_DIR)
    # standin/title defines them: the game's D3D library apart, for the tests.
    set(HALVORN_GAME_CODE sample_title sample_d3d)
    set(HALVORN_GAME_OBJECTS ${HALVORN_GAME_CODE})
    return()
  endif()
endif()

if(NOT HALVORN_GAME_CODE_DIR)
  set(HALVORN_GAME_CODE_DIR ${HALVORN_SDK_DIR}/generated)
elseif(NOT HALVORN_SDK_DIR)
  message(STATUS "The game program takes the translated game from ${HALVORN_GAME_CODE_DIR}, "
    "against the stand-in runtime")
endif()
if(NOT EXISTS ${HALVORN_GAME_CODE_DIR}/${HALVORN_GAME_CODE_HEADER})
  message(FATAL_ERROR "${HALVORN_GAME_CODE_DIR} holds no ${HALVORN_GAME_CODE_HEADER}: it is not the "
    "recompiler's output. Set HALVORN_GAME_CODE_DIR, or HALVORN_GAME_LIBRARY for an archive.")
endif()
# A file of the game code's folders under the name of one of the runtime's headers (or of spdlog's
# or fmt's) is found in its place by the game code, whose own folders come first on its include
# path (-I before the runtime's -isystem), while the program is compiled against the runtime's: a
# qor/ppc/context.h of the generator's would give the two sides two register files. Under a folder
# below them it would, for the sources beside it, whose own folder comes first.
function(_game_code_refuse_shadowing)
  get_target_property(runtime_folders game_code_runtime INTERFACE_INCLUDE_DIRECTORIES)
  # The runtime's headers, each under its file name: its path, a bar, and the name that includes it.
  foreach(folder ${runtime_folders})
    file(GLOB_RECURSE headers FOLLOW_SYMLINKS LIST_DIRECTORIES false RELATIVE ${folder}
      ${folder}/*.h ${folder}/*.hpp ${folder}/*.hh ${folder}/*.inl ${folder}/*.inc)
    foreach(header ${headers})
      cmake_path(GET header FILENAME name)
      string(MAKE_C_IDENTIFIER "${name}" key)
      list(APPEND runtime_${key} "${folder}/${header}|${header}")
    endforeach()
  endforeach()
  # The folders of -I and -iquote among the options too; the compiler runs in the build's folder.
  set(folders)
  foreach(folder ${HALVORN_GAME_CODE_DIR} ${HALVORN_GAME_CODE_INCLUDES} ${_game_code_option_folders})
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_BINARY_DIR})
    list(APPEND folders ${folder})
  endforeach()
  foreach(folder ${folders})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    foreach(file ${files})
      cmake_path(GET file FILENAME name)
      string(MAKE_C_IDENTIFIER "${name}" key)
      foreach(entry ${runtime_${key}})
        string(REGEX MATCH "^(.*)\\|(.*)$" _ "${entry}")
        set(header "${CMAKE_MATCH_1}")
        set(included "/${CMAKE_MATCH_2}")
        # The file's path ends with the name that includes the header.
        string(LENGTH "/${file}" length)
        string(LENGTH "${included}" tail_length)
        math(EXPR start "${length} - ${tail_length}")
        set(tail)
        if(start GREATER_EQUAL 0)
          string(SUBSTRING "/${file}" ${start} -1 tail)
        endif()
        if(NOT tail STREQUAL included)
          continue()
        endif()
        # The runtime's own folder given again holds the very header.
        file(REAL_PATH ${folder}/${file} found)
        file(REAL_PATH ${header} own)
        if(NOT found STREQUAL own)
          message(FATAL_ERROR "The game code's ${folder}/${file} would take the place of ${header} "
            "for the game code alone, which finds its own folders first, while the program is "
            "compiled against ${header}: the two would disagree on what it declares. Take it out "
            "of the game code's folders; the game code uses the runtime's headers, and spdlog's "
            "and fmt's, as the program does.")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
_game_code_refuse_shadowing()
file(GLOB_RECURSE game_code_sources CONFIGURE_DEPENDS ${HALVORN_GAME_CODE_DIR}/*.cpp)
halvorn_game_code(game_code FOLDER ${HALVORN_GAME_CODE_DIR} HEADER ${HALVORN_GAME_CODE_HEADER}
  SOURCES ${game_code_sources} FITS)
set(HALVORN_GAME_CODE game_code)
set(HALVORN_GAME_OBJECTS game_code)
