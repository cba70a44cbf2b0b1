// A growable text buffer that keeps its storage when it is reset.
#pragma once

#include <cstdint>
#include <string>

namespace qor::string {

class StringBuffer {
 public:
  explicit StringBuffer(uint64_t capacity = 0) { text_.reserve(static_cast<size_t>(capacity)); }
  ~StringBuffer() = default;

  void Reset() { text_.clear(); }
  // `text` ends at its first zero.
  void Append(const char* text) { text_ += text; }
  void Append(char character) { text_ += character; }
  std::string to_string() const { return text_; }

 private:
  std::string text_;
};

}  // namespace qor::string
