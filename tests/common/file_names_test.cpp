/*
 * Runs IsValidFileName over names it must refuse and near misses it must accept, printing the name
 * that fails.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(FileNames, NamesThatWindowsWouldTakeForSomethingElseAreRefused) {
  for (const char* name : {"", ".", "..", "a.", "a ", "a?", "a\tb", "a/b", "a\\b", "c:", "CON",
                           "con.txt", "Con .txt", "nul.tar.gz", "COM9", "lpt1.log", "conout$"}) {
    EXPECT_FALSE(IsValidFileName(name)) << name;
  }
  // Device names count only as the whole part before the first dot, so "console" passes, and a
  // space is refused at the end but not in front.
  for (const char* name : {"com0", "lpt10", "console", "a.b.c", " nul", ".hidden", "Ünïcödé"}) {
    EXPECT_TRUE(IsValidFileName(name)) << name;
  }
}

}  // namespace
}  // namespace common
