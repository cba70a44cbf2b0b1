# The SDK taken from outside the tree: HALVORN_SDK_DIR holds the runtime, its GPU plug-in and the
# translated game, laid out as the stand-ins install themselves (see docs/architecture.md):
#   include/        the runtime's headers; include/imgui/ the ImGui headers of the copy it exports
#   bin/            what the programs load: the runtime (a DLL on Windows) and the GPU plug-in
#   lib/            what they link: the runtime's import library (Windows), and a vendor's archive
#                   of the translated game if it ships one (cmake/game_code.cmake)
#   generated/      the translated game, as the recompiler's output (cmake/game_code.cmake)
# Each target declared here stands where the tree's own build would define it.

if(NOT IS_DIRECTORY ${HALVORN_SDK_DIR}/include/qor)
  message(FATAL_ERROR "HALVORN_SDK_DIR (${HALVORN_SDK_DIR}) holds no runtime headers in include/qor")
endif()

# A shared library is named "name.dll" on Windows (halvorn_shared_library) and "libname.so" here.
if(WIN32)
  set(_sdk_runtime_file ${HALVORN_SDK_DIR}/bin/qorruntime.dll)
  set(_sdk_plugin_file ${HALVORN_SDK_DIR}/bin/qorgpu-xenos.dll)
else()
  set(_sdk_runtime_file ${HALVORN_SDK_DIR}/bin/libqorruntime.so)
  set(_sdk_plugin_file ${HALVORN_SDK_DIR}/bin/libqorgpu-xenos.so)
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
endif()

foreach(file ${_sdk_runtime_file} ${_sdk_plugin_file})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The SDK lacks ${file}")
  endif()
  ship(${file})
endforeach()

# What the SDK's runtime loads but does not ship (docs/architecture.md): SDL3, and on Windows the
# compiler's own libraries. The programs get them from the third-party cache and the compiler, so
# they must be the versions that the runtime was built against.
set(HALVORN_SDK_RUNTIME_NEEDS ${HALVORN_SDL_LIBRARY} ${HALVORN_COMPILER_LIBRARIES})
foreach(file ${HALVORN_SDK_RUNTIME_NEEDS})
  ship(${file})
endforeach()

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
