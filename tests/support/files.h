#pragma once

// Real files for tests and benchmarks. Whatever fails here throws, which fails the test.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace test {

// A new, empty folder that is removed, with all in it, when this is destroyed.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const platform::Path& path() const { return path_; }
  platform::Path operator/(std::string_view utf8) const;

 private:
  platform::Path path_;
};

// Makes the file's folder too.
void WriteFile(const platform::Path& path, std::string_view contents);
void WriteFile(const platform::Path& path, std::span<const uint8_t> contents);
std::string ReadFile(const platform::Path& path);

// The contents of every file below a folder, by its relative path with forward slashes.
std::map<std::string, std::string> ReadTree(const platform::Path& folder);

// build/<preset>, its bin/, and the top of the source tree.
platform::Path BuildFolder();
platform::Path BinFolder();
platform::Path SourceFolder();

}  // namespace test
