// Microcode source text, cut into statements: [+] [(p0)] mnemonic operand, ..., Name=value, ...

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace authoring {

// Every view points into the source.
struct Statement {
  std::string_view text;
  bool is_co_issued = false;
  std::optional<bool> predicate;
  std::string_view mnemonic;  // "name:" comes out as the statement "label name".
  std::vector<std::string_view> operands;
  std::map<std::string_view, std::string_view> attributes;

  // These throw AssemblyError.
  [[noreturn]] void Fail(std::string_view reason) const;
  void ExpectOperands(size_t count) const;
  // The number that follows `prefix` in `word`, such as 3 for "tf" and "tf3"; below `limit`.
  uint32_t Index(std::string_view word, std::string_view prefix, uint32_t limit) const;
  bool Boolean(std::string_view word) const;
};

std::vector<Statement> ParseStatements(std::string_view source);

// Removes `prefix` from the front of `text` and says whether it was there.
bool Consume(std::string_view& text, std::string_view prefix);

}  // namespace authoring
