# The game code's own options and definitions (cmake/game_code.cmake), read as the compiler reads
# them: a standard among the options is the game code's, and what would change what crosses between
# the game code and the program or the runtime is refused. GCC takes an option in several
# spellings, and each is read here as the one that it stands for:
#   -Wp,A,B and -Xpreprocessor A  A and B, which go to the compiler proper, where the preprocessor
#                                 lives: -Wp,-mabi=ms changes the calling convention too
#   --machine-X, --machine=X, --machine X   -mX
#   --define-macro X, --define-macro=X, -D X   -DX
#   --include-directory X, --include-directory=X, -I X   -IX
#   --std X, --std=X              -std=X; --ansi is -ansi, which is -std=c++98
#   --X                           -fX, where GCC has no other meaning for it (--short-wchar)
# A file of options (@file) is refused: what it holds is read by the compiler alone.
# Sets _game_code_options (what is passed on), _game_code_standard, _game_code_extensions and
# _game_code_option_folders (the folders that -I and -iquote put before the runtime's headers).

# What makes the game code disagree with the program and the runtime about what crosses between
# them, on either target, so that each is refused on both: the calling convention (the hooks, the
# overrides, the runtime's functions), the layout of the data that they share (the register file,
# the guest function table, the runtime's records, the C++ library's types), the C++ ABI (its names
# and its classes), the type of char and wchar_t and the sign of plain bit-fields. Options that GCC
# ignores on x86-64 (-mregparm, -mrtd, -msseregparm) or that restate both targets' default
# (-malign-double, -freg-struct-return, -fno-pcc-struct-return, -fno-short-wchar, -fno-short-enums,
# -fno-pack-struct, -mlong-double-80, -fsigned-char, -fsigned-bitfields) change nothing, and are
# taken. A rule names each spelling of its option that GCC reads as it, negations among them
# (-fno-reg-struct-return). Each rule is a pattern, a bar, and what the option changes.
set(_game_code_abi_options
  "^-mabi=|the calling convention of every function"
  "^-m(16|32|x32)$|^-miamcu$|the data model, the size of pointers and of long"
  "^-fpack-struct|the layout of every structure"
  "^-fshort-enums$|the size of enumerations"
  "^-fshort-wchar$|the type of wchar_t"
  "^-m(no-)?ms-bitfields$|the layout of bit-fields, which the two targets lay out otherwise"
  "^-mlong-double-(64|128)$|^-m96bit-long-double$|the type of long double"
  "^-fpcc-struct-return$|^-fno-reg-struct-return$|how functions return structures"
  "^-fcall-(used|saved)-|which registers a call keeps"
  "^-mpreferred-stack-boundary=[0-3]$|the alignment of the stack at calls, 16 bytes on both targets"
  "^-fabi-version=|the C++ ABI, its mangled names and the layout of classes"
  "^-funsigned-char$|^-fno-signed-char$|the type of char, signed on both targets"
  "^-funsigned-bitfields$|^-fno-signed-bitfields$|the sign of plain bit-fields, signed on both"
  "^-fleading-underscore$|the name of every symbol")

# _game_code_read_options(): sets the four variables above from HALVORN_GAME_CODE_OPTIONS.
macro(_game_code_read_options)
  set(_game_code_options)
  set(_game_code_standard)
  set(_game_code_extensions OFF)
  # Each word that the compiler reads, with "|preprocessor" where it came through -Wp or
  # -Xpreprocessor.
  set(_game_code_words)
  set(_game_code_argument_of)
  foreach(option IN LISTS HALVORN_GAME_CODE_OPTIONS)
    if(_game_code_argument_of STREQUAL "-Xpreprocessor")
      list(APPEND _game_code_options ${option})
      list(APPEND _game_code_words "${option}|preprocessor")
      set(_game_code_argument_of)
    elseif(_game_code_argument_of STREQUAL "--std")
      _game_code_take_standard("-std=${option}" "--std ${option}")
      set(_game_code_argument_of)
    elseif(option MATCHES "^(-Xpreprocessor|--std)$")
      if(option STREQUAL "-Xpreprocessor")
        list(APPEND _game_code_options ${option})
      endif()
      set(_game_code_argument_of ${option})
    elseif(option MATCHES "^-Wp,(.*)$")
      list(APPEND _game_code_options ${option})
      string(REPLACE "," ";" _game_code_passed "${CMAKE_MATCH_1}")
      foreach(word IN LISTS _game_code_passed)
        list(APPEND _game_code_words "${word}|preprocessor")
      endforeach()
    elseif(option MATCHES "^@")
      message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS gives ${option}, a file of options, which "
        "configure cannot hold to the program's ABI and standard: give its options in "
        "HALVORN_GAME_CODE_OPTIONS themselves.")
    elseif(option MATCHES "^--?(std=.*|ansi)$")
      _game_code_canonical("${option}" _game_code_word)
      string(REPLACE "-ansi" "-std=c++98" _game_code_word "${_game_code_word}")
      _game_code_take_standard("${_game_code_word}" "${option}")
    else()
      list(APPEND _game_code_options ${option})
      list(APPEND _game_code_words "${option}|")
    endif()
  endforeach()
  if(_game_code_argument_of)
    message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS ends with ${_game_code_argument_of}, which "
      "takes the option after it: give it one.")
  endif()
  _game_code_refuse_options("${_game_code_words}")
endmacro()

# A standard is the game code's own: passed on as an option, it would come before the program's,
# which CMake puts last on the compile line, and lose to it.
macro(_game_code_take_standard word given)
  if(NOT "${word}" MATCHES "^-std=(c|gnu)\\+\\+(.+)$")
    message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS gives ${given}, which names no C++ standard")
  endif()
  if(_game_code_standard)
    message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS gives the game code two standards, "
      "${_game_code_standard_option} and ${given}: give one.")
  endif()
  set(_game_code_standard_option "${given}")
  set(_game_code_extensions OFF)
  if(CMAKE_MATCH_1 STREQUAL "gnu")
    set(_game_code_extensions ON)
  endif()
  # GCC's names of the standards before they were published, each with its year.
  set(_game_code_standard ${CMAKE_MATCH_2})
  # Compared as text: the option's own characters are no pattern.
  foreach(draft 03:98 0x:11 1y:14 1z:17 2a:20 2b:23 2c:26)
    string(FIND "${draft}" "${_game_code_standard}:" at)
    if(at EQUAL 0)
      string(REPLACE "${_game_code_standard}:" "" _game_code_standard "${draft}")
    endif()
  endforeach()
  if(NOT _game_code_standard MATCHES "^(98|11|14|17|20|23|26)$")
    message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS gives ${given}, which names no C++ standard")
  endif()
endmacro()

# _game_code_canonical(word out): WORD in the spelling of the table above.
function(_game_code_canonical word out)
  if(word MATCHES "^--machine[-=](.+)$")
    set(word "-m${CMAKE_MATCH_1}")
  elseif(word STREQUAL "--machine")
    set(word "-m")
  elseif(word MATCHES "^--define-macro(=(.*))?$")
    set(word "-D${CMAKE_MATCH_2}")
  elseif(word MATCHES "^--include-directory(=(.*))?$")
    set(word "-I${CMAKE_MATCH_2}")
  elseif(word MATCHES "^--?ansi$")
    set(word "-ansi")
  elseif(word MATCHES "^--std(=.*)?$")
    set(word "-std${CMAKE_MATCH_1}")
  elseif(word MATCHES "^--(.+)$")
    set(word "-f${CMAKE_MATCH_1}")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

function(_game_code_refuse_options words)
  set(previous)
  set(folders)
  foreach(entry IN LISTS words)
    string(REGEX MATCH "^(.*)\\|(preprocessor)?$" _ "${entry}")
    set(given "${CMAKE_MATCH_1}")
    set(through "${CMAKE_MATCH_2}")
    _game_code_canonical("${given}" word)
    if(previous STREQUAL "-m")
      set(word "-m${given}")
      set(given "${previous_given} ${given}")
    endif()
    if(previous MATCHES "^-(I|iquote)$")
      list(APPEND folders "${given}")
    elseif(word MATCHES "^-(I|iquote)(.+)$")
      list(APPEND folders "${CMAKE_MATCH_2}")
    endif()
    if(previous STREQUAL "-D")
      _game_code_refuse_layout(HALVORN_GAME_CODE_OPTIONS "${given}")
    elseif(word MATCHES "^-D(.+)$")
      _game_code_refuse_layout(HALVORN_GAME_CODE_OPTIONS "${CMAKE_MATCH_1}")
    elseif(through AND word MATCHES "^-(std=|ansi$)")
      message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS passes ${given} through the preprocessor, "
        "where the program's standard overrides it: give it as -std= alone.")
    endif()
    foreach(rule IN LISTS _game_code_abi_options)
      # The pattern, up to the last bar.
      string(REGEX MATCH "^(.*)\\|([^|]*)$" _ "${rule}")
      set(what "${CMAKE_MATCH_2}")
      if(word MATCHES "${CMAKE_MATCH_1}")
        message(FATAL_ERROR "HALVORN_GAME_CODE_OPTIONS gives ${given}, which changes ${what}: the "
          "game code would no longer agree with the program and the runtime about what crosses "
          "between them, and would fail only when it runs. Leave it out: the game code is "
          "compiled for the program's ABI.")
      endif()
    endforeach()
    set(previous "${word}")
    set(previous_given "${given}")
  endforeach()
  set(_game_code_option_folders ${folders} PARENT_SCOPE)
endfunction()

# Definitions that give the C++ library's types another layout: the game code hands them to the
# program and the runtime, which have the usual one, so it would link and then fail at run time.
# _GLIBCXX_ASSERTIONS keeps the layout, and is let through.
function(_game_code_refuse_layout setting definition)
  if(definition MATCHES "^_GLIBCXX_DEBUG(=.*)?$")
    message(FATAL_ERROR "${setting} defines _GLIBCXX_DEBUG, which gives the C++ library's "
      "containers their debug layout, while the program and the runtime, with which the game code "
      "shares them, have the usual one. Leave it out; _GLIBCXX_ASSERTIONS checks bounds and keeps "
      "the layout.")
  elseif(definition MATCHES "^_GLIBCXX_USE_CXX11_ABI=(.*)$" AND NOT CMAKE_MATCH_1 STREQUAL "1")
    message(FATAL_ERROR "${setting} defines _GLIBCXX_USE_CXX11_ABI=${CMAKE_MATCH_1}, which gives "
      "std::string and std::list the layout of the C++ library's old ABI, while the program and the "
      "runtime, with which the game code shares them, have the new one. Leave it out.")
  endif()
endfunction()

foreach(definition IN LISTS HALVORN_GAME_CODE_DEFINITIONS)
  string(REGEX REPLACE "^-D" "" definition "${definition}")
  _game_code_refuse_layout(HALVORN_GAME_CODE_DEFINITIONS "${definition}")
endforeach()
_game_code_read_options()
