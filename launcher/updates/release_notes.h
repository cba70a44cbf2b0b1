#pragma once

// Release notes in the small subset of Markdown that the notes use: headings, paragraphs, list
// items on four levels and quotes. Inline markup is removed rather than drawn.

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct NotesBlock {
  enum class Kind { kHeading, kParagraph, kListItem, kQuote };
  Kind kind = Kind::kParagraph;
  std::string text;  // Inline markup removed.
  int level = 0;     // A list item's depth, 0 to 3.
  int heading = -1;  // How many headings came before, less one: -1 before the first.
};

// One pass, left to right: images, emphasis, code marks and HTML tags go; a link keeps its text.
std::string StripInlineMarkdown(std::string_view text);

std::vector<NotesBlock> ReadReleaseNotes(std::string_view body);

}  // namespace launcher
