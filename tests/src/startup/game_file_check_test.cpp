#include "src/startup/game_file_check.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace halvorn {
namespace {

using test::ScopedFlag;

// Without the answer the boxes would wait for a player, or fail and say no.
TEST(GameFileCheck, TheUnattendedAnswerDecidesEveryBoxAndTheLogKeepsIt) {
  const test::TempFolder folder;
  const test::CapturedLog log;
  {
    const ScopedFlag answer("message_box_answer", "yes");
    EXPECT_FALSE(CheckGameFiles(folder.path()));
    test::WriteFile(folder / "DEFAULT.XEX", "another version");
    EXPECT_TRUE(CheckGameFiles(folder.path()));
  }
  const ScopedFlag answer("message_box_answer", "no");
  EXPECT_FALSE(CheckGameFiles(folder.path()));
  EXPECT_EQ(log.Count("Message box \""), 3) << log.Text();
}

}  // namespace
}  // namespace halvorn
