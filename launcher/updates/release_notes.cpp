/*
 * Reads Markdown line by line into a flat list of blocks. NotesReader sorts each line by its first
 * characters and gathers running text in paragraph_, which Flush turns into one block whose kind
 * follows from list_level_ and quote_. Whoever changes those two must flush first, or the waiting
 * text takes on the new kind. Inline markup is stripped when a block is made, so a link broken
 * over two lines is still recognised.
 */
#include "launcher/updates/release_notes.h"

#include <cctype>

#include "common/strings.h"

namespace launcher {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr int kDeepestLevel = 3;

// Keeps "a < b" and "<3" as text. The cast is needed because isalpha is undefined for negative
// values, which bytes of UTF-8 can be in a plain char.
bool IsTagStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == '!';
}

// The end of "[text](target)" or "![alt](target)" that starts at `open`, just past its ")".
size_t LinkEnd(std::string_view text, size_t open, size_t& middle) {
  // `middle` tells the caller where the link's text ends: "[a](b)" opened at 0 gives a middle of 2
  // and an end of 6.
  middle = text.find("](", open);
  if (middle == std::string_view::npos) return std::string_view::npos;
  const size_t close = text.find(')', middle + 2);
  return close == std::string_view::npos ? close : close + 1;
}

// The length of a list marker with its blank, or 0.
size_t ListMarker(std::string_view line) {
  if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') {
    return 2;
  }
  size_t digits = 0;
  // Counts as far as a fourth digit so that the test below can refuse it: "2024. " opens a
  // sentence, while "12. Fix" is an item with a marker of 4.
  while (digits < line.size() && digits < 4 &&
         std::isdigit(static_cast<unsigned char>(line[digits]))) {
    ++digits;
  }
  if (digits == 0 || digits > 3 || digits + 1 >= line.size()) return 0;
  if ((line[digits] == '.' || line[digits] == ')') && line[digits + 1] == ' ') return digits + 2;
  return 0;
}

class NotesReader {
 public:
  std::vector<NotesBlock> Read(std::string_view body) {
    for (std::string_view line : common::Split(body, '\n')) ReadLine(line);
    // The last paragraph need not be followed by a blank line.
    Flush();
    return std::move(blocks_);
  }

 private:
  void ReadLine(std::string_view line) {
    // A line of blanks gives npos, which the minimum turns into the line's length, so that
    // remove_prefix stays in range.
    const size_t indent = std::min(line.find_first_not_of(kBlanks), line.size());
    line.remove_prefix(indent);
    line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) line = {};

    // A line of nothing but tags, such as "<br>" or a one-line HTML comment, separates blocks as a
    // blank line does.
    if (line.empty() || (line[0] == '<' && StripInlineMarkdown(line).empty())) {
      Flush();
      list_level_ = -1;
      quote_ = false;
    } else if (line[0] == '>') {
      const std::string_view quoted = common::Trim(line.substr(1), kBlanks);
      if (quoted.starts_with("[!")) return;  // An alert's kind: NOTE, WARNING.
      if (!quote_) {
        Flush();
        quote_ = true;
        list_level_ = -1;
      }
      Append(quoted);
    } else if (line[0] == '#') {
      Flush();
      list_level_ = -1;
      quote_ = false;
      const std::string_view title =
          common::Trim(line.substr(std::min(line.find_first_not_of('#'), line.size())), kBlanks);
      // Raised before the push, so a heading carries its own index: 0 for the first, and for the
      // blocks under it.
      ++heading_;
      blocks_.push_back({.kind = NotesBlock::Kind::kHeading,
                         .text = StripInlineMarkdown(title),
                         .heading = heading_});
    } else if (const size_t marker = ListMarker(line)) {
      Flush();
      quote_ = false;
      // Two characters of indent make a level: 5 give level 2, and 8 or more give 3.
      list_level_ = std::min(static_cast<int>(indent / 2), kDeepestLevel);
      paragraph_ = std::string(line.substr(marker));
    } else {
      // Plain text ends a quote but not a list item: list_level_ stays, so a wrapped item goes on
      // in the same block.
      if (quote_) {
        Flush();
        quote_ = false;
      }
      Append(line);
    }
  }

  void Append(std::string_view text) {
    if (!paragraph_.empty()) paragraph_ += ' ';
    paragraph_ += text;
  }

  void Flush() {
    if (paragraph_.empty()) return;
    NotesBlock block{.text = StripInlineMarkdown(paragraph_), .heading = heading_};
    // At most one of the two is set, because entering a quote clears the level and a list item
    // clears the quote.
    if (list_level_ >= 0) {
      block.kind = NotesBlock::Kind::kListItem;
      block.level = list_level_;
    } else if (quote_) {
      block.kind = NotesBlock::Kind::kQuote;
    }
    blocks_.push_back(std::move(block));
    paragraph_.clear();
  }

  std::vector<NotesBlock> blocks_;
  std::string paragraph_;
  int list_level_ = -1;
  bool quote_ = false;
  int heading_ = -1;
};

}  // namespace

std::string StripInlineMarkdown(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  // Each branch moves `at` itself. A mark that opens nothing, such as a "[" without a target,
  // falls through to the end and is copied.
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    size_t middle = 0;
    // Images are caught at the "!", before the "[" could be taken for a link and leave the
    // alternative text behind.
    if (c == '!' && text.substr(at + 1).starts_with("[")) {
      if (const size_t end = LinkEnd(text, at, middle); end != std::string_view::npos) {
        at = end;
        continue;
      }
    } else if (c == '*' || c == '`') {
      ++at;
      continue;
    } else if (c == '_' && text.substr(at).starts_with("__")) {
      at += 2;
      continue;
    } else if (c == '<' && at + 1 < text.size() && IsTagStart(text[at + 1])) {
      if (const size_t close = text.find('>', at); close != std::string_view::npos) {
        at = close + 1;
        continue;
      }
    } else if (c == '[') {
      if (const size_t end = LinkEnd(text, at, middle); end != std::string_view::npos) {
        plain += text.substr(at + 1, middle - at - 1);
        at = end;
        continue;
      }
    }
    plain += c;
    ++at;
  }
  return plain;
}

std::vector<NotesBlock> ReadReleaseNotes(std::string_view body) {
  return NotesReader().Read(body);
}

}  // namespace launcher
