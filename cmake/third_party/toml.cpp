// toml++ 3.3's parser asserts what a damaged file need not hold: in a Debug build "[*a]" aborts it,
// where a release build reports the file as no TOML. Our Debug builds read damaged files as the
// players' builds do.
#define TOML_ASSERT(expr) static_assert(true)
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
