/*
 * Checks how the launcher decides whether pipelines must be prepared again, how it reads the
 * game's progress lines, and that probing for Vulkan devices leaves the environment as it was. The
 * stamp tests build a small game folder, write a stamp into it and ask PipelinesStampCheck, where
 * true means that a preparation is needed. The reasons are read back from the launcher's log,
 * which one global environment opens for the whole program.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/file_stamp.h"
#include "launcher/base/log.h"
#include "launcher/pipelines/preparation.h"
#include "launcher/pipelines/stamp_check.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/launcher/base/log_lines.h"
#include "tests/support/files.h"

namespace launcher {
namespace {

// The launcher's log, which these tests read.
class LogEnvironment : public testing::Environment {
 public:
  void SetUp() override { OpenLog(folder_.path()); }

 private:
  test::TempFolder folder_;
};
// GoogleTest takes ownership of the environment and runs its SetUp before the first test, so the
// log is open, and its folder exists, for all of them.
const auto* const log_environment = testing::AddGlobalTestEnvironment(new LogEnvironment);

constexpr char kDriver[] = "10005 0000 00000001 76616c2d257300000000000000000000";
constexpr char kOtherDriver[] = "10de 2684 00000002 00112233445566778899aabbccddeeff";

class StampCheckTest : public testing::Test {
 protected:
  StampCheckTest() {
    test::WriteFile(game_ / "HalvornRecomp", "the game");
    // This file is what makes a preparation worth considering; without it the check returns false
    // whatever the stamp says.
    test::WriteFile(game_ / "userdata/cache/kestrane/48560001.pipelines", "KSPS");
  }

  std::string FileLine(const std::string& name) {
    return "file " + common::FileStamp(game_ / name) + " " + name + "\n";
  }

  bool Check(const std::string& stamp, const std::vector<std::string>& devices = {kDriver}) {
    test::WriteFile(game_ / "userdata/cache/kestrane/48560001.prepared", stamp);
    return PipelinesStampCheck(game_.path(), devices);
  }

  const test::TempFolder game_;
};

TEST_F(StampCheckTest, WithNothingToPrepareTheStampIsNotRead) {
  (void)platform::Remove(game_ / "userdata/cache/kestrane/48560001.pipelines");
  EXPECT_FALSE(Check("garbage"));
}

TEST_F(StampCheckTest, TheStampDecides) {
  // The first line must match exactly, so a \r before its line break already makes it another
  // version. "the game" is 8 bytes long, so "file 8 1" has the right size and the wrong time,
  // which counts as changed; a file line cut short counts as changed too. Lines of an unknown kind
  // are skipped, and a further driver line after this machine's does no harm.
  const std::string head = "kestrane prepared 1\n";
  const std::string game = FileLine("HalvornRecomp");
  const std::string driver = std::string("driver ") + kDriver + "\n";
  const struct {
    std::string stamp;
    bool prepare;
    const char* logged;  // Null: nothing.
  } cases[] = {
      {head + game + driver, false, nullptr},
      {head + game, true, nullptr},
      {"kestrane prepared 2\n" + game + driver, true, "a stamp of another version"},
      {"kestrane prepared 1\r\n" + game + driver, true, "a stamp of another version"},
      {"", true, "a stamp of another version"},
      {head + game + driver + "driver " + kOtherDriver + "\n", false, nullptr},
      {head + "driver " + kOtherDriver + "\n" + driver, true, kOtherDriver},
      {head + "file 8 1 HalvornRecomp\n" + driver, true,
       "pipelines: HalvornRecomp changed since the last preparation"},
      {head + "file 8\n" + driver, true, "changed since the last preparation"},
      {head + "comment words\n" + game + driver, false, nullptr},
  };
  for (const auto& [stamp, prepare, logged] : cases) {
    SCOPED_TRACE(stamp);
    // This has to exist before the check runs, because a case with no expected reason requires
    // that nothing at all was logged.
    const LogLines log;
    EXPECT_EQ(Check(stamp), prepare);
    if (logged) {
      EXPECT_TRUE(log.Has(logged)) << log.Text();
    } else {
      EXPECT_EQ(log.Text(), "");
    }
  }
}

TEST_F(StampCheckTest, NoStampMeansPreparing) {
  const LogLines log;
  // Called directly, since Check would write a stamp first.
  EXPECT_TRUE(PipelinesStampCheck(game_.path(), {kDriver}));
  EXPECT_TRUE(log.Has("pipelines: no preparation stamp yet"));
}

TEST_F(StampCheckTest, APipelineListMustBeNamed) {
  test::WriteFile(game_ / "48560001.pipelines.list", "KSPL");
  const std::string head = "kestrane prepared 1\n" + FileLine("HalvornRecomp");
  const std::string driver = std::string("driver ") + kDriver + "\n";
  const LogLines log;
  EXPECT_TRUE(Check(head + driver));
  EXPECT_TRUE(log.Has("pipelines: a pipeline list the last preparation did not have"));
  const std::string stamp = common::FileStamp(game_ / "48560001.pipelines.list");
  // Names are compared as written: "./" in front makes the entry miss the list, although it leads
  // to the same file.
  EXPECT_TRUE(Check(head + "file " + stamp + " ./48560001.pipelines.list\n" + driver));
  EXPECT_FALSE(Check(head + FileLine("48560001.pipelines.list") + driver));

  // Rewritten with the same size, it has another time.
  ASSERT_FALSE(platform::SetModifiedTime(game_ / "48560001.pipelines.list", 1));
  // The stamp string was taken before the time was set to 1, so it now describes the older file.
  EXPECT_TRUE(Check(head + "file " + stamp + " 48560001.pipelines.list\n" + driver));
}

TEST(ProgressLineTest, LinesAreReadAsTheGameWritesThem) {
  const struct {
    std::string line;
    std::string stage;
    std::optional<uint64_t> done, total;
    std::string text;
  } cases[] = {
      {"compiling 5 10\n", "compiling", 5, 10, ""},
      {"done 13 13 every one, and more\n", "done", 13, 13, "every one, and more"},
      {"failed 0 0 no Vulkan device\n", "failed", 0, 0, "no Vulkan device"},
      {"starting", "starting", std::nullopt, std::nullopt, ""},
      {"compiling 5", "compiling", std::nullopt, std::nullopt, ""},
      {"", "", std::nullopt, std::nullopt, ""},
  };
  // These names bind by position, not by name: text is the raw line, and rest is the field called
  // text.
  for (const auto& [text, stage, done, total, rest] : cases) {
    const ProgressLine line = ParseProgressLine(text);
    EXPECT_EQ(line.stage, stage);
    EXPECT_EQ(line.done, done);
    EXPECT_EQ(line.total, total);
    EXPECT_EQ(line.text, rest);
  }
}

TEST(VulkanProbeTest, TheLayersVariableIsRestoredWhateverItsLength) {
  // The two lengths catch a restore that works for a short value but cuts or drops a long one.
  for (const std::string& value : {std::string(20, 'a'), std::string(300, 'b')}) {
    platform::SetEnvironment("VK_LOADER_LAYERS_DISABLE", value);
    EXPECT_EQ(ProbeVulkanDevices(), VulkanDeviceIdentities());
    EXPECT_EQ(platform::GetEnvironment("VK_LOADER_LAYERS_DISABLE"), value);
  }
}

}  // namespace
}  // namespace launcher
