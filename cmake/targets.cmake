# The kinds of thing that a folder can be. Each function takes
#   SOURCES file...   the sources; by default every .cpp of the folder
#   RECURSE           every .cpp of the folder and below
#   PUBLIC lib...     libraries that its headers use
#   PRIVATE lib...    libraries that only its sources use (LIBRARIES means the same)

# Makes `name` one of our targets. A macro, so that the caller sees its own arg_ variables.
macro(_halvorn_set_up name)
  if(NOT arg_SOURCES AND arg_RECURSE)
    file(GLOB_RECURSE arg_SOURCES CONFIGURE_DEPENDS *.cpp)
  elseif(NOT arg_SOURCES)
    file(GLOB arg_SOURCES CONFIGURE_DEPENDS *.cpp)
  endif()
  target_sources(${name} PRIVATE ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${HALVORN_GENERATED_DIR})
  target_compile_options(${name} PRIVATE ${HALVORN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE} ${arg_LIBRARIES})
endmacro()

set(_halvorn_lists SOURCES PUBLIC PRIVATE LIBRARIES)

# Binaries find their libraries beside themselves or in bin/, wherever the folder is copied to.
function(_halvorn_place name folder)
  cmake_path(RELATIVE_PATH HALVORN_BIN_DIR BASE_DIRECTORY ${folder} OUTPUT_VARIABLE to_bin)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${folder}
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN;$ORIGIN/${to_bin}")
endfunction()

# halvorn_library(name ...): a static library.
function(halvorn_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSE" "" "${_halvorn_lists}")
  add_library(${name} STATIC)
  _halvorn_set_up(${name})
endfunction()

# halvorn_shared_library(name [FOLDER dir] ...): "name.dll" or "libname.so", in bin/ by default.
function(halvorn_shared_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSE" "FOLDER" "${_halvorn_lists}")
  add_library(${name} SHARED)
  _halvorn_set_up(${name})
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${HALVORN_BIN_DIR})
    add_dependencies(programs ${name})
  endif()
  _halvorn_place(${name} ${arg_FOLDER})
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
endfunction()

# halvorn_program(name [WINDOWED] [OUTPUT_NAME text] [FOLDER dir] ...): in bin/ by default.
# WINDOWED means that Windows opens no console for it.
function(halvorn_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSE;WINDOWED" "OUTPUT_NAME;FOLDER" "${_halvorn_lists}")
  add_executable(${name})
  _halvorn_set_up(${name})
  target_link_libraries(${name} PRIVATE platform_abort_report)
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${HALVORN_BIN_DIR})
    add_dependencies(programs ${name})
  endif()
  _halvorn_place(${name} ${arg_FOLDER})
  set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ${arg_WINDOWED})
  if(arg_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${arg_OUTPUT_NAME}")
  endif()
endfunction()

# All that a player gets: bin/, and whatever else adds itself with add_dependencies.
add_custom_target(programs)

# Tests, and the programs and doubles that they start, lie here and never in bin/.
set(HALVORN_TEST_DIR ${PROJECT_BINARY_DIR}/tests)

if(WIN32)
  set(_halvorn_runner ${PROJECT_SOURCE_DIR}/scripts/with-wine ${HALVORN_BIN_DIR})
endif()
set(_halvorn_test_seconds 600)

# halvorn_test_time(test seconds): how long CTest lets the test run. The test is told, so that its
# waits give up in time to say what they waited for (tests/support/wait.h and system.py).
function(halvorn_test_time test seconds)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT HALVORN_TEST_SECONDS=${seconds})
endfunction()

# halvorn_test(name [NEEDS target...] ...): a GoogleTest program, and the CTest test that runs it.
# NEEDS names targets that it starts or loads.
function(halvorn_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSE" "" "${_halvorn_lists};NEEDS")
  add_executable(${name})
  _halvorn_set_up(${name})
  _halvorn_place(${name} ${HALVORN_TEST_DIR})
  target_link_libraries(${name} PRIVATE test_support deps::gtest_main platform_abort_report)
  target_compile_options(${name} PRIVATE -O0)  # Optimising a test takes longer than running it.
  if(arg_NEEDS)
    add_dependencies(${name} ${arg_NEEDS})
  endif()
  add_test(NAME ${name} COMMAND ${_halvorn_runner} $<TARGET_FILE:${name}> --gtest_brief=1)
  halvorn_test_time(${name} ${_halvorn_test_seconds})
endfunction()

# halvorn_system_test(file.py): a test of the real programs, named system_<file>.
function(halvorn_system_test file)
  cmake_path(GET file STEM stem)
  add_custom_target(system_${stem})
  add_dependencies(system_${stem} programs)
  add_test(NAME system_${stem} COMMAND /usr/bin/python3 -B ${file} --verbose)
  set(environment PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support HALVORN_BUILD=${PROJECT_BINARY_DIR}
    HALVORN_TARGET=${HALVORN_TARGET})
  # Each runs an X server and a software renderer beside the program.
  set_tests_properties(system_${stem} PROPERTIES PROCESSORS 2 ENVIRONMENT "${environment}")
  halvorn_test_time(system_${stem} ${_halvorn_test_seconds})
endfunction()

# halvorn_benchmark(row [ROWS more...] [NEEDS target...] ...): the program that ./benchmark runs
# for a row, from <row>.cpp by default. ROWS names further rows that the same program prints.
function(halvorn_benchmark row)
  if(WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "${_halvorn_lists};ROWS;NEEDS")
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${row}.cpp)
  endif()
  add_executable(benchmark_${row} EXCLUDE_FROM_ALL)
  _halvorn_set_up(benchmark_${row})
  _halvorn_place(benchmark_${row} ${PROJECT_BINARY_DIR}/benchmarks)
  target_link_libraries(benchmark_${row} PRIVATE benchmark_harness)
  add_dependencies(benchmarks benchmark_${row})
  if(arg_NEEDS)
    add_dependencies(benchmark_${row} ${arg_NEEDS})
  endif()
  foreach(name ${row} ${arg_ROWS})
    file(APPEND ${PROJECT_BINARY_DIR}/benchmark_rows.txt "${name} benchmark_${row}\n")
  endforeach()
endfunction()

add_custom_target(benchmarks)
file(WRITE ${PROJECT_BINARY_DIR}/benchmark_rows.txt "")
