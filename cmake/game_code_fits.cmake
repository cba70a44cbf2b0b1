# What the game code must agree on with the program, held at compile time: a source compiled as the
# game code is, with its precompiled header, its options and its include folders
# (halvorn_game_code's FITS), which compiles only where
#   - the game code declares each hook as the program does (src/hooks/hook_signatures.h): with
#     the program's result and parameters, and with its calling convention, which a declaration of
#     the generator's (__attribute__((ms_abi)) on Linux, sysv_abi on Windows) would otherwise give
#     the hook without a word, so that the game would crash at its first call;
#   - the game code's register file has the layout that the program reads, that of the runtime's
#     qor/ppc/context.h as the program's compiler lays it out (read at configure): whatever header
#     or definition the generator gave it instead.

# The cells of the register file that the program reads, besides the sizes of a cell and of the
# whole file and its alignment.
set(_game_code_cells r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 r13 r14 r15 r16 r17 r18 r19 r20 r21
  r22 r23 r24 r25 r26 r27 r28 r29 r30 r31 lr f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12 f13 f14 f15
  f16 f17 f18 f19 f20 f21 f22 f23 f24 f25 f26 f27 f28 f29 f30 f31)

# _game_code_context_layout(HEADER FOLDERS... OUT): the sizes and offsets above, as the program's
# compiler lays out HEADER (qor/ppc/context.h of FOLDERS). The compiler writes them as text into an
# object, which is never run: so it holds for the Windows target too. Kept until one of the
# runtime's headers under qor/, which HEADER may include, or the compiler changes.
function(_game_code_context_layout header)
  set(folders ${ARGN})
  list(POP_BACK folders out)
  string(REGEX REPLACE "/qor/ppc/context\\.h$" "/qor" headers "${header}")
  file(GLOB_RECURSE headers LIST_DIRECTORIES false ${headers}/*)
  list(SORT headers)
  set(key "${CMAKE_CXX_COMPILER}")
  foreach(file ${headers})
    file(SHA256 ${file} hash)
    string(APPEND key " ${hash}")
  endforeach()
  string(SHA256 key "${key}")
  if(_HALVORN_CONTEXT_LAYOUT_KEY STREQUAL key)
    set(${out} "${_HALVORN_CONTEXT_LAYOUT}" PARENT_SCOPE)
    return()
  endif()
  set(values "sizeof(PPCRegister), sizeof(PPCContext), alignof(PPCContext)")
  foreach(cell ${_game_code_cells})
    string(APPEND values ", offsetof(PPCContext, ${cell})")
  endforeach()
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(library ${PROJECT_BINARY_DIR}/context_layout.a)
  try_compile(compiled SOURCE_FROM_CONTENT context_layout.cpp "#include <array>
#include <cstddef>
#include <string_view>

#include \"qor/ppc/context.h\"

constexpr size_t kValues[] = {${values}};
constexpr auto kText = [] {
  std::array<char, 32 + 21 * std::size(kValues)> text{};
  size_t at = 0;
  for (const char c : std::string_view(\"HALVORN_CONTEXT_LAYOUT:\")) text[at++] = c;
  for (size_t value : kValues) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    while (count) text[at++] = digits[--count];
    text[at++] = ',';
  }
  return text;
}();
extern const std::array<char, kText.size()> halvorn_context_layout = kText;
"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${folders}" CXX_STANDARD 20
    COPY_FILE ${library} OUTPUT_VARIABLE log)
  if(NOT compiled)
    message(FATAL_ERROR "The compiler cannot read the register file's layout from ${header}:\n"
      "${log}")
  endif()
  file(STRINGS ${library} text REGEX "HALVORN_CONTEXT_LAYOUT:[0-9,]+")
  string(REGEX MATCH "HALVORN_CONTEXT_LAYOUT:([0-9,]+)," text "${text}")
  string(REPLACE "," ";" layout "${CMAKE_MATCH_1}")
  set(_HALVORN_CONTEXT_LAYOUT "${layout}" CACHE INTERNAL "")
  set(_HALVORN_CONTEXT_LAYOUT_KEY "${key}" CACHE INTERNAL "")
  set(${out} "${layout}" PARENT_SCOPE)
endfunction()

# _game_code_fits_source(OUT): writes the source, and sets OUT to its path.
function(_game_code_fits_source out)
  set(source ${PROJECT_BINARY_DIR}/game_code_fits.cpp)
  set(text "// Written by cmake/game_code_fits.cmake, and compiled as the game code is: it
// compiles only where the game code declares the hooks and lays out the register file as the
// program does.
#include <cstddef>

#include \"${PROJECT_SOURCE_DIR}/src/hooks/hook_signatures.h\"

HALVORN_HOOK_SIGNATURES(HALVORN_HOOK_FITS)
")
  get_target_property(folders game_code_runtime INTERFACE_INCLUDE_DIRECTORIES)
  set(header)
  foreach(folder ${folders})
    if(NOT header AND EXISTS ${folder}/qor/ppc/context.h)
      set(header ${folder}/qor/ppc/context.h)
    endif()
  endforeach()
  if(header)
    _game_code_context_layout(${header} ${folders} layout)
    list(POP_FRONT layout register_size context_size alignment)
    set(compiled "as the program's compiler lays out ${header}")
    string(APPEND text "
// The register file ${compiled}.
static_assert(sizeof(PPCRegister) == ${register_size}, \"the game code's PPCRegister is not of \"
              \"${register_size} bytes, ${compiled}\");
static_assert(sizeof(PPCContext) == ${context_size} && alignof(PPCContext) == ${alignment},
              \"the game code's PPCContext is not of ${context_size} bytes aligned to \"
              \"${alignment}, ${compiled}\");
")
    foreach(cell ${_game_code_cells})
      list(POP_FRONT layout offset)
      string(APPEND text "static_assert(offsetof(PPCContext, ${cell}) == ${offset},
              \"the game code's PPCContext holds ${cell} elsewhere than at ${offset}, \"
              \"${compiled}\");
")
    endforeach()
  endif()
  file(CONFIGURE OUTPUT ${source} CONTENT "${text}" @ONLY)
  set(${out} ${source} PARENT_SCOPE)
endfunction()
