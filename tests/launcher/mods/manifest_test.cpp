/*
 * Checks the small rules for reading packs from disk: the key = value reader for manifests, the
 * order of pack folders, the names of unfinished files, and the listing of a pack's files. The
 * tests write what they need to a temporary folder of their own or work on names alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/mods/key_value.h"
#include "launcher/mods/pack_files.h"
#include "tests/support/files.h"

namespace launcher {
namespace {

TEST(ManifestTest, OneFileOfEveryKindOfLine) {
  test::TempFolder temp;
  // A byte order mark and CRLF are dropped, and a bare value ends at its first space. Escapes work
  // inside double quotes; a quote left open runs to the end of the line and keeps its last
  // backslash. Single quotes are plain characters, keys differ by case, and nothing after [table]
  // is taken.
  test::WriteFile(temp / "mod.toml",
                  "\xEF\xBB\xBF# a comment\r\n"
                  "  id = first\r\n"
                  "id = demo # the second wins\r\n"
                  "name = \"Two \\\"words\\\"\\tand\\nmore\\\\\" # not this\r\n"
                  "bare = one two\r\n"
                  "open = \"runs to the end\\\r\n"
                  "no equals sign\r\n"
                  "Name = other case\r\n"
                  "empty =\r\n"
                  "'quoted' = 'single'\r\n"
                  "[table]\r\n"
                  "after = never\r\n");
  bool locked = true;
  const auto values = ReadKeyValueFile(temp / "mod.toml", &locked);
  ASSERT_TRUE(values);
  EXPECT_TRUE(locked);  // Untouched when the file opened.
  const KeyValues expected = {
      {"id", "demo"},           {"name", "Two \"words\"\tand\nmore\\"},
      {"bare", "one"},          {"open", "runs to the end\\"},
      {"Name", "other"},        {"empty", ""},
      {"'quoted'", "'single'"},
  };
  EXPECT_EQ(*values, expected);
  // A missing key gives the same empty text as a key with an empty value.
  EXPECT_EQ(GetKeyValue(*values, "missing"), "");
}

TEST(ManifestTest, AMissingFileIsNotLockedAndAFolderIsNeither) {
  test::TempFolder temp;
  bool locked = true;
  EXPECT_FALSE(ReadKeyValueFile(temp / "mod.toml", &locked));
  EXPECT_FALSE(locked);
  ASSERT_FALSE(platform::CreateFolders(temp / "folder"));
  // Set again, so that the next call has to clear it itself.
  locked = true;
  EXPECT_FALSE(ReadKeyValueFile(temp / "folder", &locked));
  EXPECT_FALSE(locked);
}

TEST(ManifestTest, PacksSortByLetterThenByByte) {
  std::vector<std::string> folders = {"b", "A", "a", "B", "Zed", "alpha", "Alpha2", "Beta"};
  // A and a are equal by letter, so the byte decides: 0x41 comes before 0x61.
  std::ranges::sort(folders, ModPackFolderLess);
  EXPECT_EQ(folders,
            (std::vector<std::string>{"A", "a", "alpha", "Alpha2", "B", "b", "Beta", "Zed"}));
}

TEST(ManifestTest, OnlyDigitsAfterTheLastPartMakeAnUnfinishedFile) {
  for (const char* name : {"data.bin.part1234", "x.part0"}) EXPECT_TRUE(IsPartFile(name)) << name;
  for (const char* name : {"data.part", "data.part1a", "data.part12.bin", "part1"}) {
    EXPECT_FALSE(IsPartFile(name)) << name;
  }
}

TEST(ManifestTest, PackFilesListsFilesBelowAndTellsMissingFromUnreadable) {
  test::TempFolder temp;
  test::WriteFile(temp / "files" / "a" / "b" / "c.bin", "c");
  test::WriteFile(temp / "files" / "top.txt", "t");
  test::WriteFile(temp / "files" / "song.bin.part77", "unfinished");
  bool ok = false;
  // The unfinished song.bin.part77 is left out without turning ok false.
  auto files = ListPackFiles(temp / "files", ok);
  std::ranges::sort(files);
  EXPECT_TRUE(ok);
  EXPECT_EQ(files, (std::vector<std::string>{"a/b/c.bin", "top.txt"}));

  EXPECT_TRUE(ListPackFiles(temp / "missing", ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ListPackFiles(temp / "files" / "top.txt", ok).empty());
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace launcher
