// A growable text buffer that keeps its storage when it is reset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::string {

class StringBuffer {
 public:
  explicit StringBuffer(size_t capacity = 0) { text_.reserve(capacity); }

  void Reset() { text_.clear(); }
  void Append(std::string_view text) { text_ += text; }
  void Append(char character) { text_ += character; }
  std::string to_string() const { return text_; }

 private:
  std::string text_;
};

}  // namespace qor::string
