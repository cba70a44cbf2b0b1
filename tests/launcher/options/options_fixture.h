// Options loaded from a real folder, on a made-up PC.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "common/strings.h"
#include "launcher/options/launcher_options.h"
#include "tests/support/files.h"

namespace test {

class OptionsTest : public testing::Test {
 protected:
  OptionsTest() {
    platform::MonitorInfo& monitor = machine_.monitors.emplace_back();
    monitor.size = monitor.work_area = {1920, 1080};
    monitor.modes = {{1920, 1080}, {1600, 900}, {1280, 1024}, {1024, 768}};
    machine_.vulkan_available = true;
  }

  launcher::LauncherOptions Load() const {
    return launcher::LauncherOptions::Load(folder_.path(), machine_);
  }

  launcher::LauncherOptions Load(std::string_view file_text) const {
    WriteFile(file_, file_text);
    return Load();
  }

  // Every one of `lines` is a whole line of the file that `options` would save.
  static void ExpectLines(const launcher::LauncherOptions& options, std::string_view lines) {
    const std::string text = options.ToFileText();
    for (const std::string_view line : common::SplitLines(lines)) {
      EXPECT_NE(text.find("\n" + std::string(line) + "\r\n"), std::string::npos) << line;
    }
  }

  TempFolder folder_;
  const platform::Path file_ = folder_ / "halvorn_options.toml";
  launcher::Machine machine_;
};

}  // namespace test
