# The SDK taken from outside the tree: HALVORN_SDK_DIR holds the runtime, its GPU plug-in and the
# translated game, laid out as the stand-ins install themselves (see docs/architecture.md):
#   include/        the runtime's headers; include/imgui/ the ImGui headers of the copy it exports
#   bin/            what the programs load, taken whole: the runtime (a DLL on Windows), the GPU
#                   plug-ins and whatever else it ships
#   lib/            what they link: the runtime's import library (Windows), and a vendor's archive
#                   of the translated game if it ships one (cmake/game_code.cmake)
#   generated/      the translated game, as the recompiler's output (cmake/game_code.cmake)
# Each target declared here stands where the tree's own build would define it.

if(NOT IS_DIRECTORY ${HALVORN_SDK_DIR}/include/qor)
  message(FATAL_ERROR "HALVORN_SDK_DIR (${HALVORN_SDK_DIR}) holds no runtime headers in include/qor")
endif()

# A shared library is named "name.dll" on Windows (halvorn_shared_library) and "libname.so" here.
function(_sdk_library_file name out)
  if(WIN32)
    set(${out} ${HALVORN_SDK_DIR}/bin/${name}.dll PARENT_SCOPE)
  else()
    set(${out} ${HALVORN_SDK_DIR}/bin/lib${name}.so PARENT_SCOPE)
  endif()
endfunction()

_sdk_library_file(qorruntime _sdk_runtime_file)
if(NOT EXISTS ${_sdk_runtime_file})
  message(FATAL_ERROR "The SDK lacks ${_sdk_runtime_file}")
endif()
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_sdk_runtime_file} OUTPUT_VARIABLE _sdk_runtime_dump
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CMAKE_OBJDUMP} cannot read ${_sdk_runtime_file}")
endif()

# Its users compile against the ImGui that it exports. Its headers hand out spdlog's loggers and
# sinks, which the program writes to and derives from, so the program's spdlog (and the fmt under
# it) must be the runtime's own: the same version, built with the same definitions.
add_library(qorruntime SHARED IMPORTED GLOBAL)
set_target_properties(qorruntime PROPERTIES
  IMPORTED_LOCATION ${_sdk_runtime_file}
  INTERFACE_INCLUDE_DIRECTORIES "${HALVORN_SDK_DIR}/include;${HALVORN_SDK_DIR}/include/imgui"
  INTERFACE_COMPILE_DEFINITIONS IMGUI_DEFINE_MATH_OPERATORS
  INTERFACE_LINK_LIBRARIES deps::spdlog)
if(WIN32)
  set_target_properties(qorruntime PROPERTIES
    IMPORTED_IMPLIB ${HALVORN_SDK_DIR}/lib/libqorruntime.dll.a)
else()
  # The game program needs the runtime by the name that the library gives itself, which may carry
  # a version (libqorruntime.so.1); that file must be in bin/, where the program looks for it.
  if(_sdk_runtime_dump MATCHES "\n  SONAME +([^\n]+)")
    set(_sdk_runtime_soname ${CMAKE_MATCH_1})
    if(NOT EXISTS ${HALVORN_SDK_DIR}/bin/${_sdk_runtime_soname})
      message(FATAL_ERROR "The SDK's runtime names itself ${_sdk_runtime_soname} (its SONAME), which "
        "the game program will need at start-up, but ${HALVORN_SDK_DIR}/bin holds no such file")
    endif()
    set_target_properties(qorruntime PROPERTIES IMPORTED_SONAME ${_sdk_runtime_soname})
  else()
    set_target_properties(qorruntime PROPERTIES IMPORTED_NO_SONAME ON)
  endif()
endif()

# The C run-time library: the runtime hands the program FILE* streams to write and close, and both
# free what the other allocated, so both must use the same one (msvcrt.dll or the UCRT's
# ucrtbase.dll and api-ms-win-crt-*.dll). The toolchain's is the one that a program linked with it
# imports: MinGW-w64 chooses it when its own libraries are built, and its libmsvcrt.a may stand for
# either.
function(_sdk_c_runtime dump out)
  string(TOLOWER "${dump}" dump)
  string(REGEX MATCHALL "dll name: (msvcrt|ucrtbase|api-ms-win-crt-)" found "${dump}")
  list(TRANSFORM found REPLACE "dll name: (msvcrt|ucrtbase|api-ms-win-crt-)" "\\1")
  list(TRANSFORM found REPLACE "api-ms-win-crt-" "ucrtbase")
  list(REMOVE_DUPLICATES found)
  list(TRANSFORM found REPLACE "msvcrt" "msvcrt.dll")
  list(TRANSFORM found REPLACE "ucrtbase" "the UCRT")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
if(WIN32)
  set(_sdk_witness ${PROJECT_BINARY_DIR}/c_runtime_witness.exe)
  try_compile(linked SOURCE_FROM_CONTENT c_runtime_witness.cpp
    "#include <cstdio>\nint main() { return std::fclose(std::fopen(\"\", \"r\")); }\n"
    COPY_FILE ${_sdk_witness} OUTPUT_VARIABLE log)
  if(NOT linked)
    message(FATAL_ERROR "The toolchain links no program to read its C run-time library from:\n${log}")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_sdk_witness} OUTPUT_VARIABLE dump)
  _sdk_c_runtime("${dump}" _sdk_toolchain_crt)
  _sdk_c_runtime("${_sdk_runtime_dump}" _sdk_runtime_crt)
  if(NOT _sdk_runtime_crt STREQUAL _sdk_toolchain_crt)
    if(NOT _sdk_runtime_crt)
      set(_sdk_runtime_crt "no C run-time library DLL")
    endif()
    message(FATAL_ERROR "The SDK's runtime uses ${_sdk_runtime_crt}, and this toolchain's programs "
      "use ${_sdk_toolchain_crt}: a FILE* and heap objects cross between them, so they must be "
      "the same. Build with a MinGW toolchain for the runtime's C run-time library.")
  endif()
endif()

# The GPU plug-ins that the program looks for, in its order (src/startup/options.cpp): the SDK may
# ship any of them.
set(_sdk_plugins)
foreach(name qorgpu-xenos qorgpu-xenosrd qorgpu-xenosd)
  _sdk_library_file(${name} file)
  if(EXISTS ${file})
    cmake_path(GET file FILENAME file)
    list(APPEND _sdk_plugins ${file})
  endif()
endforeach()
if(NOT _sdk_plugins)
  _sdk_library_file(qorgpu-xenos file)
  cmake_path(GET file PARENT_PATH folder)
  message(FATAL_ERROR "${folder} holds none of the GPU plug-ins that the game program loads "
    "(qorgpu-xenos, qorgpu-xenosrd or qorgpu-xenosd, as shared libraries)")
endif()
message(STATUS "The SDK's GPU plug-ins: ${_sdk_plugins}")

# The build's own files that an SDK's file of the same name replaces in bin/, where programs of ours
# besides the game load them as well: SDL3 the launcher, and the compiler's libraries (Windows) the
# launcher and the relay. Nothing of the SDK was tried with them, so configure says so.
function(_sdk_name_replaced_files)
  foreach(file ${HALVORN_SDL_LIBRARY} ${HALVORN_COMPILER_LIBRARIES})
    cmake_path(GET file FILENAME name)
    if(NOT name IN_LIST _sdk_bin_files)
      continue()
    endif()
    set(theirs_name ${_sdk_bin_source_${name}})
    file(SHA256 ${file} ours)
    file(SHA256 ${HALVORN_SDK_DIR}/bin/${theirs_name} theirs)
    if(NOT ours STREQUAL theirs)
      set(others "Halvorn Launcher and qorsteam load it too, and start only if they work")
      if(file STREQUAL HALVORN_SDL_LIBRARY)
        set(others "Halvorn Launcher loads it too, and starts only if it works")
      endif()
      set(place "the build's in bin/")
      if(NOT theirs_name STREQUAL name)
        string(CONCAT place "the build's ${name} in bin/, under that name (Windows tells no "
          "letter case apart in file names, so bin/ and the release cannot hold both)")
      endif()
      message(WARNING "The SDK's bin/ has a ${theirs_name} of its own, which takes the place of "
        "${place}: ${others} with the SDK's.")
    endif()
  endforeach()
endfunction()

# What the programs load at run time is the SDK's bin/, whole: its files win over the build's own.
# What its runtime needs that it does not ship (SDL3, and on Windows the compiler's libraries) is
# the build's (cmake/dependencies.cmake ships them before this), so it must be the versions that
# the runtime was built against. A Windows folder tells no letter case apart, so there an SDK's
# file whose name is one of the build's in another case (sdl3.dll) takes the build's name, as it
# would take its place on Windows; two of the SDK's own that differ so cannot both be there.
file(GLOB_RECURSE _sdk_bin_sources CONFIGURE_DEPENDS LIST_DIRECTORIES false
  RELATIVE ${HALVORN_SDK_DIR}/bin ${HALVORN_SDK_DIR}/bin/*)
set(_sdk_bin_files)
set(_sdk_bin_lower_names)
foreach(file ${_sdk_bin_sources})
  set(name ${file})
  if(WIN32)
    string(TOLOWER "${file}" lower)
    if(lower IN_LIST _sdk_bin_lower_names)
      message(FATAL_ERROR "The SDK's bin/ holds ${file} and another file of that name in another "
        "letter case, which a Windows folder cannot hold both of: ship one.")
    endif()
    list(APPEND _sdk_bin_lower_names ${lower})
    foreach(own ${HALVORN_BIN_OWN_FILES})
      string(TOLOWER "${own}" own_lower)
      if(own_lower STREQUAL lower)
        set(name ${own})
      endif()
    endforeach()
  endif()
  configure_file(${HALVORN_SDK_DIR}/bin/${file} ${HALVORN_BIN_DIR}/${name} COPYONLY)
  list(APPEND _sdk_bin_files ${name})
  set(_sdk_bin_source_${name} ${file})
endforeach()
set(HALVORN_SDK_RUNTIME_NEEDS)
foreach(file ${HALVORN_SDL_LIBRARY} ${HALVORN_COMPILER_LIBRARIES})
  cmake_path(GET file FILENAME name)
  if(NOT name IN_LIST _sdk_bin_files)
    list(APPEND HALVORN_SDK_RUNTIME_NEEDS ${name})
  endif()
endforeach()
message(STATUS "What the SDK's runtime needs from the build: ${HALVORN_SDK_RUNTIME_NEEDS}")
_sdk_name_replaced_files()
halvorn_sdk_bin_files(${_sdk_bin_files})
include(${CMAKE_CURRENT_LIST_DIR}/sdk_loads.cmake)

# Each of the SDK's headers compiles on its own, with nothing on the include path but what the
# imported runtime carries. One that needs a header of ours would build here only because our
# sources happen to lie on the path, and not against the SDK itself. ./test sdk builds this.
file(GLOB_RECURSE _sdk_headers RELATIVE ${HALVORN_SDK_DIR}/include ${HALVORN_SDK_DIR}/include/qor/*.h)
set(_sdk_header_sources)
foreach(header ${_sdk_headers})
  string(MAKE_C_IDENTIFIER ${header} source)
  set(source ${CMAKE_BINARY_DIR}/sdk_headers/${source}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  list(APPEND _sdk_header_sources ${source})
endforeach()
add_library(sdk_headers OBJECT EXCLUDE_FROM_ALL ${_sdk_header_sources})
target_link_libraries(sdk_headers PRIVATE qorruntime)
