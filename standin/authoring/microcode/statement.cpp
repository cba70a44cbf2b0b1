/*
 * Cuts source text into Statements and gives their users checked access to numbers and flags.
 * ParseStatements strips the comments from each line, splits it at ";" and passes the pieces to
 * ParseStatement, which peels off "+" and the predicate before the mnemonic and its arguments. The
 * statements hold views, so the source must outlive them.
 */
#include "standin/authoring/microcode/statement.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/strings.h"
#include "standin/authoring/microcode/assembler.h"

namespace authoring {
namespace {

// Listings open each line with the address as a block comment.
std::string_view WithoutComments(std::string_view line) {
  if (const size_t end = line.rfind("*/"); end != std::string_view::npos)
    line.remove_prefix(end + 2);
  return line.substr(0, line.find("//"));
}

void ParseArguments(std::string_view arguments, Statement& statement) {
  if (arguments.empty()) return;
  for (const std::string_view argument : common::Split(arguments, ',')) {
    const size_t equals = argument.find('=');
    const std::string_view name = common::Trim(argument.substr(0, equals));
    if (equals == std::string_view::npos) {
      statement.operands.push_back(name);
    } else {
      // A name given twice keeps its last value.
      statement.attributes[name] = common::Trim(argument.substr(equals + 1));
    }
  }
}

Statement ParseStatement(std::string_view text) {
  Statement statement;
  // Taken before the prefixes come off, so that Fail quotes the whole statement.
  statement.text = text;
  if (text.ends_with(':')) {
    statement.mnemonic = "label";
    statement.operands = {text.substr(0, text.size() - 1)};
    return statement;
  }
  statement.is_co_issued = Consume(text, "+");
  text = common::Trim(text);
  if (Consume(text, "(p0)")) statement.predicate = true;
  if (Consume(text, "(!p0)")) statement.predicate = false;
  text = common::Trim(text);

  // A lone mnemonic such as "ret" has no space after it. Without the min, npos would make the
  // second substr throw.
  const size_t mnemonic_end = std::min(text.find(' '), text.size());
  statement.mnemonic = text.substr(0, mnemonic_end);
  ParseArguments(common::Trim(text.substr(mnemonic_end)), statement);
  return statement;
}

}  // namespace

void Statement::Fail(std::string_view reason) const {
  throw AssemblyError(fmt::format("\"{}\": {}", text, reason));
}

void Statement::ExpectOperands(size_t count) const {
  if (operands.size() != count) Fail(fmt::format("expected {} operands", count));
}

// An empty prefix accepts a bare number. "tf32" with a limit of 32 fails with "expected tf0 to
// tf31". `limit` must be at least 1.
uint32_t Statement::Index(std::string_view word, std::string_view prefix, uint32_t limit) const {
  const auto index = Consume(word, prefix) ? common::ParseInteger<uint32_t>(word) : std::nullopt;
  if (!index || *index >= limit) Fail(fmt::format("expected {0}0 to {0}{1}", prefix, limit - 1));
  return *index;
}

bool Statement::Boolean(std::string_view word) const {
  if (word != "true" && word != "false") Fail("expected true or false");
  return word == "true";
}

std::vector<Statement> ParseStatements(std::string_view source) {
  std::vector<Statement> statements;
  for (const std::string_view line : common::SplitLines(source)) {
    // Comments go before the split, so a ";" inside one starts no statement.
    for (const std::string_view piece : common::Split(WithoutComments(line), ';')) {
      const std::string_view text = common::Trim(piece);
      if (!text.empty()) statements.push_back(ParseStatement(text));
    }
  }
  return statements;
}

// On a mismatch `text` stays as it was, so callers can try one prefix after another.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace authoring
