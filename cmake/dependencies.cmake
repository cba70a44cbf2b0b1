# Third-party code, as the targets deps::NAME. scripts/setup has fetched it and built the larger
# libraries; the small ones are compiled here.

if(DEFINED ENV{HALVORN_CACHE})
  set(default_cache $ENV{HALVORN_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(default_cache $ENV{XDG_CACHE_HOME}/halvorn)
else()
  set(default_cache $ENV{HOME}/.cache/halvorn)
endif()
set(HALVORN_CACHE ${default_cache} CACHE PATH "Where scripts/setup keeps third-party code")

set(HALVORN_FONT_DIR ${HALVORN_CACHE}/fonts)
set(HALVORN_SMAA_DIR ${HALVORN_CACHE}/src/smaa/src)
set(HALVORN_FSR1_DIR ${HALVORN_CACHE}/src/fsr1/thirdparty/amd-fsr)
set(HALVORN_BIN_DIR ${PROJECT_BINARY_DIR}/bin)

set(prefix ${HALVORN_CACHE}/${HALVORN_TARGET})
set(sources ${HALVORN_CACHE}/src)
set(headers ${HALVORN_CACHE}/include)
set(ours ${CMAKE_CURRENT_LIST_DIR}/third_party)
if(NOT EXISTS ${prefix}/lib)
  message(FATAL_ERROR "Third-party libraries are missing: run scripts/setup ${HALVORN_TARGET}")
endif()

find_package(Threads REQUIRED)

# dependency(NAME [SOURCES ...] [INCLUDE folder...] [DEFINE ...] [BUILT library...] [LINK ...])
# BUILT names static libraries that the set-up built, each before those that it needs.
function(dependency name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;INCLUDE;DEFINE;BUILT;LINK")
  if(arg_SOURCES)
    add_library(deps_${name} STATIC EXCLUDE_FROM_ALL ${arg_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(deps_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(arg_BUILT)
    list(APPEND arg_INCLUDE ${prefix}/include)
    list(TRANSFORM arg_BUILT REPLACE ".+" "${prefix}/lib/lib\\0.a")
  endif()
  target_include_directories(deps_${name} SYSTEM ${scope} ${arg_INCLUDE})
  target_compile_definitions(deps_${name} ${scope} ${arg_DEFINE})
  target_link_libraries(deps_${name} ${scope} ${arg_BUILT} ${arg_LINK})
  add_library(deps::${name} ALIAS deps_${name})
endfunction()

# Puts a library that the programs load beside them.
function(ship file)
  cmake_path(GET file FILENAME name)
  configure_file(${file} ${HALVORN_BIN_DIR}/${name} COPYONLY)
endfunction()

# The licence texts that scripts/setup kept, which bin/ and so every release carries. The Windows
# build replaces or adds those of its own.
file(GLOB licences CONFIGURE_DEPENDS ${HALVORN_CACHE}/licences/*.txt)
if(NOT licences)
  message(FATAL_ERROR "The licence texts are missing: run scripts/setup ${HALVORN_TARGET}")
endif()
if(WIN32)
  file(GLOB windows_licences CONFIGURE_DEPENDS ${HALVORN_CACHE}/licences/windows/*.txt)
  foreach(file ${windows_licences})
    cmake_path(GET file FILENAME name)
    list(REMOVE_ITEM licences ${HALVORN_CACHE}/licences/${name})
  endforeach()
  list(APPEND licences ${windows_licences})
endif()
# What configure itself puts in bin/, relative to it: an SDK's file of the same name replaces it
# there, and gives it back when the SDK no longer ships it (cmake/sdk_bin.cmake).
set(HALVORN_BIN_OWN_FILES)
foreach(file ${licences})
  cmake_path(GET file FILENAME name)
  configure_file(${file} ${HALVORN_BIN_DIR}/licences/${name} COPYONLY)
  list(APPEND HALVORN_BIN_OWN_FILES licences/${name})
endforeach()

set(imgui ${sources}/imgui)
set(imgui_backends ${imgui}/backends/imgui_impl_sdl3.cpp)

if(WIN32)
  dependency(sdl INCLUDE ${prefix}/include LINK ${prefix}/lib/libSDL3.dll.a)
  dependency(zlib LINK -l:libz.a)
  list(APPEND imgui_backends ${imgui}/backends/imgui_impl_dx11.cpp)
  set(imgui_backend_libraries d3dcompiler)
  set(benchmark_libraries shlwapi)

  set(HALVORN_SDL_LIBRARY ${prefix}/bin/SDL3.dll)
  # The compiler's own libraries, which every program and library of ours needs beside it.
  set(HALVORN_COMPILER_LIBRARIES)
  foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND HALVORN_COMPILER_LIBRARIES ${file})
  endforeach()
else()
  dependency(sdl INCLUDE ${prefix}/include LINK -L${prefix}/lib SDL3)
  dependency(zlib LINK z)
  list(APPEND imgui_backends ${imgui}/backends/imgui_impl_sdlrenderer3.cpp)

  set(HALVORN_SDL_LIBRARY ${prefix}/lib/libSDL3.so.0)
  set(HALVORN_COMPILER_LIBRARIES)
endif()
# The launcher's, and the runtime's: an SDK's files of the same name win (cmake/sdk.cmake).
foreach(file ${HALVORN_SDL_LIBRARY} ${HALVORN_COMPILER_LIBRARIES})
  ship(${file})
  cmake_path(GET file FILENAME name)
  list(APPEND HALVORN_BIN_OWN_FILES ${name})
endforeach()

dependency(fmt BUILT fmt)
dependency(spdlog BUILT spdlog DEFINE SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL
  LINK deps::fmt Threads::Threads)
dependency(json INCLUDE ${headers})
dependency(toml SOURCES ${ours}/toml.cpp INCLUDE ${headers} DEFINE TOML_HEADER_ONLY=0
  TOML_ENABLE_WINDOWS_COMPAT=0)
dependency(xxhash SOURCES ${ours}/xxhash.c INCLUDE ${headers} DEFINE XXH_STATIC_LINKING_ONLY)
dependency(stb SOURCES ${ours}/stb_image.c ${ours}/stb_image_write.c ${ours}/stb_image_resize.c
  INCLUDE ${headers} ${headers}/stb DEFINE STBI_NO_STDIO STBI_WRITE_NO_STDIO)
# When a PNG's first image chunk is empty, stb_image adds its length of 0 to a null pointer and
# copies 0 bytes there: nothing is read or written, but UBSan would stop at it.
if(HALVORN_SANITIZE MATCHES undefined)
  set_source_files_properties(${ours}/stb_image.c PROPERTIES
    COMPILE_OPTIONS -fno-sanitize=pointer-overflow,nonnull-attribute)
endif()
dependency(nanosvg SOURCES ${ours}/nanosvg.c INCLUDE ${sources}/nanosvg/src)

dependency(imgui
  SOURCES ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp ${imgui}/imgui_widgets.cpp
  INCLUDE ${imgui} DEFINE IMGUI_DEFINE_MATH_OPERATORS)
# SDL input, and drawing through Direct3D 11 (Windows) or SDL's renderer (POSIX).
dependency(imgui_backends SOURCES ${imgui_backends} INCLUDE ${imgui}/backends
  LINK deps::imgui deps::sdl ${imgui_backend_libraries})

dependency(glslang BUILT SPIRV glslang MachineIndependent GenericCodeGen OGLCompiler OSDependent
  LINK Threads::Threads)
# Its default limits are built only along with its programs, which the set-up leaves out.
dependency(glslang_limits SOURCES ${sources}/glslang/StandAlone/ResourceLimits.cpp LINK deps::glslang)
dependency(spirv_cross BUILT spirv-cross-core)
dependency(vulkan_headers INCLUDE ${headers} DEFINE VK_NO_PROTOTYPES)
# Vulkan's headers, volk and Vulkan Memory Allocator. Nothing links to the Vulkan loader.
dependency(vulkan SOURCES ${sources}/volk/volk.c ${ours}/vma.cpp
  INCLUDE ${headers} ${sources}/volk ${sources}/vma/include
  DEFINE VK_NO_PROTOTYPES VMA_STATIC_VULKAN_FUNCTIONS=0 VMA_DYNAMIC_VULKAN_FUNCTIONS=1
  LINK ${CMAKE_DL_LIBS})

dependency(gtest BUILT gmock gtest LINK Threads::Threads)
dependency(gtest_main BUILT gtest_main LINK deps::gtest)
dependency(benchmark BUILT benchmark DEFINE BENCHMARK_STATIC_DEFINE
  LINK Threads::Threads ${benchmark_libraries})
