# The settings behind "common/identity.h". They default to the sample
# title, and to hosts that cannot exist.

set(HALVORN_TITLE_ID 0x48560001 CACHE STRING "The game's title id: 0x and eight digits")
set(HALVORN_EXECUTABLE_CRC32 0x4DB3C80A CACHE STRING "The CRC-32 of the game's default.xex")
set(HALVORN_RELEASES_URL "https://releases.halvorn.invalid/repos/Trevik/Sorvane/releases?per_page=20"
  CACHE STRING "The listing that the launcher checks for updates")
set(HALVORN_DONATION_URL "https://donate.halvorn.invalid/" CACHE STRING "What Donate opens")

string(LENGTH "${HALVORN_TITLE_ID}" title_id_length)
if(NOT title_id_length EQUAL 10 OR NOT HALVORN_TITLE_ID MATCHES "^0x([0-9A-Fa-f]+)$")
  message(FATAL_ERROR "HALVORN_TITLE_ID must be 0x and eight hexadecimal digits")
endif()
string(TOUPPER ${CMAKE_MATCH_1} HALVORN_TITLE_ID_TEXT)

set(HALVORN_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/common/identity.h.in ${HALVORN_GENERATED_DIR}/common/identity.h @ONLY)
