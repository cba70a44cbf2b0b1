/*
 * Loads shared libraries and looks up their symbols, with the handle closed when its Library is
 * destroyed. Symbols must not be used after that.
 */
#include "platform/library.h"

#include <dlfcn.h>

namespace platform {
namespace {

// RTLD_NOW makes an unresolved function fail here, with a message, and not at its first call.
void* Open(const char* name, std::string* error) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) *error = dlerror();
  return handle;
}

}  // namespace

Library Library::Load(const Path& file, std::string* error) {
  // A name without a slash would be searched for.
  return Library(Open((Path(".") / file).c_str(), error));
}

Library Library::LoadFromSystem(const std::string& file_name, std::string* error) {
  return Library(Open(file_name.c_str(), error));
}

Library::~Library() {
  if (handle_) dlclose(handle_);
}

void* Library::FindSymbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void KeepXInputLoaded() {}

}  // namespace platform
