// Marks the writes of a scope as racing other threads' reads on purpose, so that ThreadSanitizer
// leaves them alone; elsewhere it does nothing. Only for memory whose readers do not need order
// with these writes, such as guest memory that the renderer reads while the game runs.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace common {

class UnorderedWrites {
 public:
#if defined(__SANITIZE_THREAD__)
  UnorderedWrites() {
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
  }
  ~UnorderedWrites() {
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  }
#else
  UnorderedWrites() {}  // Not defaulted, so that an unused one does not trip a warning.
  ~UnorderedWrites() {}
#endif
  UnorderedWrites(const UnorderedWrites&) = delete;
  UnorderedWrites& operator=(const UnorderedWrites&) = delete;
};

}  // namespace common
