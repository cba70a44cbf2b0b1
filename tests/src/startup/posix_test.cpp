#include <gtest/gtest.h>

#include "src/startup/runtime_config.h"
#include "tests/support/files.h"

namespace halvorn {
namespace {

// Permissions deny nothing to root, so a link to itself stands for such a file.
TEST(RuntimeConfig, AFileThatCannotBeReadIsLeftAlone) {
  const test::TempFolder folder;
  std::filesystem::create_symlink("halvorn.toml", folder / "halvorn.toml");
  EXPECT_TRUE(EnsureRuntimeConfig(folder / "halvorn.toml"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "halvorn.toml"));
}

}  // namespace
}  // namespace halvorn
