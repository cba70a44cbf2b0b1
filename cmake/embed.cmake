# halvorn_embed(target HEADER launcher/assets/icons.h FUNCTION launcher::IconFiles FILES file...)
#
# Puts files inside a target, and generates a header of that name which declares
#   std::span<const common::EmbeddedFile> launcher::IconFiles();
# with the files in the order given. They may be outputs of custom commands in the same folder.
function(halvorn_embed target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;FUNCTION" "FILES")
  if(NOT arg_FUNCTION MATCHES "^(.+)::([A-Za-z0-9]+)$")
    message(FATAL_ERROR "halvorn_embed: FUNCTION must be namespace::Name")
  endif()
  set(namespace ${CMAKE_MATCH_1})
  set(function ${CMAKE_MATCH_2})
  if(WIN32)
    set(section ".rdata,\\\"dr\\\"")
  else()
    set(section ".rodata")
  endif()

  foreach(file ${arg_FILES})
    cmake_path(ABSOLUTE_PATH file)
    cmake_path(GET file FILENAME name)
    string(MAKE_C_IDENTIFIER "embedded_${arg_FUNCTION}_${name}" symbol)
    list(APPEND files ${file})
    string(APPEND definitions "EMBED(${symbol}, \"${file}\")\n")
    string(APPEND entries "      {\"${name}\", {${symbol}, ${symbol}_end}},\n")
  endforeach()

  set(header ${HALVORN_GENERATED_DIR}/${arg_HEADER})
  cmake_path(REPLACE_EXTENSION header .cpp OUTPUT_VARIABLE source)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded.h.in ${header} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded.cpp.in ${source} @ONLY)
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${source})
endfunction()
