# What the system's loader would find wrong with the SDK's bin/ only when the game program starts,
# named at configure instead (cmake/sdk.cmake includes this once bin/ is laid out):
#   - a library that a library of the SDK's bin/ needs and that neither bin/ (the SDK's files and
#     the build's own) nor the system holds;
#   - on Windows, a runtime DLL that exports less than its import library names, which the program
#     links: an older DLL beside a newer import library;
#   - on Linux, a file under the runtime's SONAME, which the program loads, that defines less than
#     the library that it links.

# The DLLs of a Windows system, as Wine provides them in its place (the build runs its Windows
# programs on Wine), less the redistributables that Windows does not ship itself and that Wine
# carries all the same: the Visual C++ run-times of a version from 7.0 on (msvcrt.dll, msvcp60.dll,
# mfc42.dll and atl.dll are Windows' own), and the DirectX end-user run-time's D3DX, older shader
# compilers, XInput, XAudio and X3DAudio; and Wine's own, which no Windows has (wined3d.dll,
# winevulkan.dll).
set(_sdk_not_windows_dlls
  "^wine[a-z0-9_]*\\.dll$"
  "^(msvc[pr](7|8|9|1[0-9])[0-9]+(_[a-z0-9_]+)?|vcruntime[0-9_]+|vcomp[0-9]*|concrt[0-9]+)\\.dll$"
  "^(mfc(7|8|9|1[0-9])[0-9][a-z]*|atl(8|9|1[0-9])[0-9])\\.dll$"
  "^(d3dx(9|10|11)_[0-9]+|d3dcompiler_(3[3-9]|4[0-6])|d3dcsx_[0-9]+|xinput1_[1-3])\\.dll$"
  "^(xaudio2_[0-7]|x3daudio1_[0-7]|xapofx1_[0-5])\\.dll$")

# _sdk_windows_dlls(OUT): the names of the system's DLLs above, in lower case, from the Wine that
# runs the build's Windows programs (the first wine on the PATH), wherever it is installed; empty
# where there is none.
function(_sdk_windows_dlls out)
  find_program(WINE wine)
  set(folders)
  if(WINE)
    file(REAL_PATH ${WINE} wine)
    cmake_path(GET wine PARENT_PATH prefix)
    cmake_path(GET prefix PARENT_PATH prefix)
    file(GLOB folders LIST_DIRECTORIES true ${prefix}/lib/*/wine/x86_64-windows
      ${prefix}/lib/wine/x86_64-windows ${prefix}/lib64/wine/x86_64-windows)
  endif()
  set(names)
  foreach(folder ${folders})
    file(GLOB dlls RELATIVE ${folder} ${folder}/*.dll)
    foreach(name ${dlls})
      string(TOLOWER "${name}" name)
      set(not_windows OFF)
      foreach(pattern ${_sdk_not_windows_dlls})
        if(name MATCHES "${pattern}")
          set(not_windows ON)
        endif()
      endforeach()
      if(NOT not_windows)
        list(APPEND names ${name})
      endif()
    endforeach()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# _sdk_linux_libraries(OUT): the names of the shared libraries that the system's loader finds
# (its cache, ldconfig -p), for this target.
function(_sdk_linux_libraries out)
  find_program(LDCONFIG ldconfig PATHS /sbin /usr/sbin REQUIRED)
  execute_process(COMMAND ${LDCONFIG} -p OUTPUT_VARIABLE cache)
  string(REGEX MATCHALL "\n\t[^ ]+ \\([^)]*x86-64" found "${cache}")
  list(TRANSFORM found REPLACE "\n\t([^ ]+) .*" "\\1")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# _sdk_demangled(OUT NAME...): NAMEs as the compiler's users know them, joined with commas.
function(_sdk_demangled out)
  find_program(CXXFILT c++filt)
  set(names ${ARGN})
  if(CXXFILT)
    execute_process(COMMAND ${CXXFILT} ${ARGN} OUTPUT_VARIABLE names
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" names "${names}")
  endif()
  list(JOIN names ", " names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# _sdk_refuse_missing_libraries(): every library that a library of the SDK's bin/ needs is in bin/
# (the SDK's own files, and what the build ships there: SDL3, on Windows the compiler's libraries)
# or the system's.
function(_sdk_refuse_missing_libraries)
  set(present ${_sdk_bin_files} ${HALVORN_BIN_OWN_FILES})
  if(WIN32)
    _sdk_windows_dlls(system)
    if(NOT system)
      message(WARNING "Wine's DLLs are not installed, so configure cannot tell whether Windows "
        "ships what the SDK's libraries import (scripts/setup windows installs Wine)")
      return()
    endif()
    set(pattern "\n\tDLL Name: ([^\n]+)")
    set(system_name "Windows")
    list(TRANSFORM present TOLOWER)
  else()
    _sdk_linux_libraries(system)
    set(pattern "\n  NEEDED +([^\n]+)")
    set(system_name "the system")
  endif()
  foreach(file ${_sdk_bin_files})
    string(TOLOWER "${file}" name)
    if(NOT name MATCHES "(\\.dll|\\.so(\\.[0-9]+)*)$" OR name MATCHES "/")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${HALVORN_SDK_DIR}/bin/${file}
      OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
      continue()  # Not a library of this target, which the programs do not load either.
    endif()
    string(REGEX MATCHALL "${pattern}" needed "${dump}")
    list(TRANSFORM needed REPLACE "${pattern}" "\\1")
    foreach(library ${needed})
      set(key "${library}")
      if(WIN32)
        string(TOLOWER "${key}" key)
      endif()
      # The API sets (api-ms-win-crt-runtime-l1-1-0.dll) are names that Windows resolves itself.
      if(NOT key IN_LIST present AND NOT key IN_LIST system AND NOT key MATCHES "^(api|ext)-ms-")
        message(FATAL_ERROR "The SDK's bin/${file} needs ${library}, which neither the SDK's bin/, "
          "the build nor ${system_name} ships: the game program would not start. Ship it in the "
          "SDK's bin/.")
      endif()
    endforeach()
  endforeach()
endfunction()

# _sdk_refuse_older_runtime(): the runtime that the program loads has every name of the one that it
# links: on Windows, its DLL exports each name of its import library; on Linux, the file of its
# SONAME, where that is another file, defines each dynamic symbol that the library defines.
function(_sdk_refuse_older_runtime)
  if(WIN32)
    set(linked ${HALVORN_SDK_DIR}/lib/libqorruntime.dll.a)
    if(NOT EXISTS ${linked})
      return()  # The link names it.
    endif()
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${linked} OUTPUT_VARIABLE symbols)
    string(REGEX MATCHALL " I __imp_[^\n]+" names "${symbols}")
    list(TRANSFORM names REPLACE " I __imp_" "")
    # The export table's names: the lines after "[Ordinal/Name Pointer] Table", up to a blank one.
    string(FIND "${_sdk_runtime_dump}" "[Ordinal/Name Pointer] Table" at)
    set(table)
    if(at GREATER_EQUAL 0)
      string(SUBSTRING "${_sdk_runtime_dump}" ${at} -1 table)
      string(FIND "${table}" "\n\n" end)
      string(SUBSTRING "${table}" 0 ${end} table)
    endif()
    string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" loaded "${table}")
    # The name is the line's last word (later objdumps print the ordinal and hint before it).
    list(TRANSFORM loaded REPLACE "^.* " "")
    set(loaded_file ${_sdk_runtime_file})
  elseif(_sdk_runtime_soname)
    set(linked ${_sdk_runtime_file})
    set(loaded_file ${HALVORN_SDK_DIR}/bin/${_sdk_runtime_soname})
    file(REAL_PATH ${linked} linked_path)
    file(REAL_PATH ${loaded_file} loaded_path)
    if(linked_path STREQUAL loaded_path)
      return()
    endif()
    foreach(file linked loaded)
      execute_process(COMMAND ${CMAKE_NM} -D --defined-only ${${file}_path} OUTPUT_VARIABLE symbols)
      string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n@]+" ${file}_names "${symbols}")
      list(TRANSFORM ${file}_names REPLACE "^[0-9a-f]+ [A-Za-z] " "")
    endforeach()
    set(names ${linked_names})
    set(loaded ${loaded_names})
  else()
    return()
  endif()
  if(loaded)
    list(REMOVE_ITEM names ${loaded})
  endif()
  if(names)
    list(LENGTH names count)
    list(SUBLIST names 0 3 shown)
    _sdk_demangled(shown ${shown})
    message(FATAL_ERROR "The SDK's ${loaded_file}, which the game program loads, lacks ${count} of "
      "the names that ${linked}, which it links, has (${shown}): it is an older runtime than the "
      "library that the program is linked with, and the program would fail when it calls them. "
      "Ship the two of one build.")
  endif()
endfunction()

_sdk_refuse_missing_libraries()
_sdk_refuse_older_runtime()
