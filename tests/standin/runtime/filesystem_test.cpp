/*
 * Writes through the FILE that OpenFile returns and reads the file back, to show that the mode
 * string decides between binary and text.
 */
#include "qor/filesystem.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/files.h"

namespace qor::filesystem {
namespace {

void WriteThrough(const std::filesystem::path& path, const char* mode, const char* text) {
  std::FILE* file = OpenFile(path, mode);
  ASSERT_NE(file, nullptr) << mode;
  EXPECT_GE(std::fputs(text, file), 0);
  EXPECT_EQ(std::fclose(file), 0);
}

TEST(OpenFileTest, WritesBytesOrTextAsTheModeSaysAndNullWhenItCannotOpen) {
  const test::TempFolder folder;
  const std::filesystem::path path = folder / "dump \xC3\xBC.bin";
  WriteThrough(path, "wb", "a\nb");
  EXPECT_EQ(test::ReadFile(path), "a\nb");
  // Opening with w empties the file first, so the bytes read back come from this write alone.
  WriteThrough(path, "w", "a\nb");
  EXPECT_EQ(test::ReadFile(path), platform::kIsWindows ? "a\r\nb" : "a\nb");

  EXPECT_EQ(OpenFile(folder / "absent", "rb"), nullptr);
  EXPECT_EQ(OpenFile(folder / "no folder/file", "wb"), nullptr);
}

}  // namespace
}  // namespace qor::filesystem
