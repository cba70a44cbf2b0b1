// Part of every target of a sanitizer build, hence weak. Leaks are reported at exit, and those of a
// library that has been unloaded by then have no name that lsan.supp could match.
extern "C" [[gnu::weak, gnu::visibility("default")]] int dlclose(void* /*handle*/) {
  return 0;
}
