# Language, optimisation, sanitizers and the compiler cache: what holds for everything we compile.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

foreach(language C CXX)
  set(CMAKE_${language}_FLAGS_RELEASE "-O2 -DNDEBUG")
  set(CMAKE_${language}_FLAGS_DEBUG "-O1 -g1")
endforeach()

if(WIN32)
  set(HALVORN_TARGET windows)
  add_compile_options(-Wa,-mbig-obj)
  add_compile_definitions(_USE_MATH_DEFINES)
else()
  set(HALVORN_TARGET linux)
  add_compile_options(-fno-semantic-interposition)
  add_link_options(-fuse-ld=mold)
endif()

set(HALVORN_SANITIZE "" CACHE STRING "What to pass to -fsanitize=")
if(HALVORN_SANITIZE)
  add_compile_options(-fsanitize=${HALVORN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${HALVORN_SANITIZE})
  add_library(keep_libraries_loaded OBJECT ${PROJECT_SOURCE_DIR}/tests/support/keep_libraries_loaded.cpp)
  link_libraries(keep_libraries_loaded)
endif()

# With paths made relative to the tree, clones and worktrees share what they have compiled.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# For our own code only. GCC 12 raises the last two inside std::string and std::optional when the
# code is sound.
set(HALVORN_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-maybe-uninitialized>)
