/*
 * Checks how release notes in Markdown become plain text. StripInlineMarkdown is tried on single
 * strings, and ReadReleaseNotes on small documents whose blocks are compared by kind, text,
 * heading and list level.
 */
#include <gtest/gtest.h>

#include "launcher/updates/release_notes.h"

namespace launcher {
namespace {

using Kind = NotesBlock::Kind;

TEST(StripInlineMarkdown, KeepsTextAndLinkTextOnly) {
  // A mark that is never closed stays as text, so "![no end" and "<b no end" come back unchanged,
  // and the single underscore in "a_b" is kept while the double ones go.
  const std::pair<const char*, const char*> cases[] = {
      {"**bold** and `code`", "bold and code"},
      {"a [link](http://x/y) here", "a link here"},
      {"![picture](p.png)after", "after"},
      {"![no end", "![no end"},
      {"[not a link", "[not a link"},
      {"__under__ a_b", "under a_b"},
      {"<b>tag</b> < 3", "tag < 3"},
      {"<!-- note -->", ""},
      {"<b no end", "<b no end"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(StripInlineMarkdown(text), plain) << text;
}

TEST(ReadReleaseNotes, GivesHeadingsListLevelsAndQuotesAndSkipsAlertsAndComments) {
  const auto blocks = ReadReleaseNotes(
      "## Fixes\n"
      "- item\n"
      "  - sub-item\n"
      "> [!WARNING]\n"
      "> be careful\n"
      "<!-- comment -->\n"
      "A **bold** [link](http://x)\r\n"
      "goes on\n");
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].kind, Kind::kHeading);
  EXPECT_EQ(blocks[0].text, "Fixes");
  // Heading is 0 here and again for "# Next" as block 3 below, so it is neither the count of '#'
  // signs nor the index of the block.
  EXPECT_EQ(blocks[0].heading, 0);
  EXPECT_EQ(blocks[1].kind, Kind::kListItem);
  EXPECT_EQ(blocks[1].text, "item");
  EXPECT_EQ(blocks[1].level, 0);
  EXPECT_EQ(blocks[2].kind, Kind::kListItem);
  EXPECT_EQ(blocks[2].level, 1);
  EXPECT_EQ(blocks[3].kind, Kind::kQuote);
  EXPECT_EQ(blocks[3].text, "be careful");
  EXPECT_EQ(blocks[4].kind, Kind::kParagraph);
  EXPECT_EQ(blocks[4].text, "A bold link goes on");
}

TEST(ReadReleaseNotes, JoinsLinesUnderAnItemAndNumbersItems) {
  const auto blocks = ReadReleaseNotes("1. first\nmore\n12) second\n        deep\n- x\n\n# Next\n");
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].text, "first more");
  EXPECT_EQ(blocks[1].text, "second deep");
  EXPECT_EQ(blocks[2].text, "x");
  EXPECT_EQ(blocks[3].heading, 0);
  // Two spaces gave level 1 above, yet eight give 3 and not 4.
  EXPECT_EQ(ReadReleaseNotes("        - deep").at(0).level, 3);
}

}  // namespace
}  // namespace launcher
