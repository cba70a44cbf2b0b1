// QOR_API marks what the runtime library exports: each class and function that its headers
// declare. Everything else in it stays inside, so its users can reach only what is declared here.
#pragma once

#if defined(_WIN32)
// MinGW's linker imports these by name from the runtime's import library, so its users need no
// dllimport.
#if defined(QOR_BUILDING_RUNTIME)
#define QOR_API __declspec(dllexport)
#else
#define QOR_API
#endif
#else
#define QOR_API __attribute__((visibility("default")))
#endif
