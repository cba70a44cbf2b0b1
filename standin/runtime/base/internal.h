// QOR_INTERNAL keeps a type nested in an exported class inside the runtime: its members would
// otherwise be exported along with the class's. Windows exports only what is marked.
#pragma once

#if defined(_WIN32)
#define QOR_INTERNAL
#else
#define QOR_INTERNAL __attribute__((visibility("hidden")))
#endif
