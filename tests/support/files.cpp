/*
 * Puts the platform's file functions behind calls that throw a system_error naming the path.
 * ReadTree walks folders through AddTree and reads each file with ReadFile, so a single unreadable
 * entry fails the whole read.
 */
#include "tests/support/files.h"

#include <fmt/core.h>

#include <atomic>

#include "common/byte_order.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace test {
namespace {

using platform::Path;

void ThrowOn(std::error_code error, const Path& path) {
  if (error) throw std::system_error(error, platform::Utf8FromPath(path));
}

void AddTree(const Path& folder, const std::string& prefix,
             std::map<std::string, std::string>& tree) {
  const auto entries = platform::ListFolder(folder);
  ThrowOn(entries.error(), folder);
  for (const platform::FolderEntry& entry : *entries) {
    const std::string name = prefix + platform::Utf8FromPath(entry.name);
    // The prefix grows with the depth: a file c.txt in a/b gets the key "a/b/c.txt". Empty folders
    // leave no key.
    if (entry.kind == platform::FileKind::kFolder) AddTree(folder / entry.name, name + "/", tree);
    if (entry.kind == platform::FileKind::kFile) tree[name] = ReadFile(folder / entry.name);
  }
}

}  // namespace

TempFolder::TempFolder() {
  static std::atomic<int> count;
  // The process id keeps apart tests that run in parallel, and the counter keeps apart folders
  // made by one process at the same clock reading.
  path_ = std::filesystem::temp_directory_path() /
          fmt::format("halvorn-{}-{:x}-{}", platform::CurrentProcessId(),
                      platform::CurrentFileTime(), count++);
  ThrowOn(platform::CreateFolders(path_), path_);
}

// The result is dropped, as an exception leaving a destructor would end the program.
TempFolder::~TempFolder() {
  (void)platform::RemoveTree(path_);
}

Path TempFolder::operator/(std::string_view utf8) const {
  // Forward slashes become the platform's own separators. An absolute path would replace the
  // folder, not extend it.
  return path_ / platform::PathFromUtf8(utf8).make_preferred();
}

void WriteFile(const Path& path, std::string_view contents) {
  WriteFile(path, common::AsBytes(contents));
}

void WriteFile(const Path& path, std::span<const uint8_t> contents) {
  // A failure here is reported with the file's path, not the folder's.
  ThrowOn(platform::CreateFolders(path.parent_path()), path);
  ThrowOn(platform::WriteWholeFile(path, contents), path);
}

std::string ReadFile(const Path& path) {
  auto contents = platform::ReadFileText(path);
  ThrowOn(contents.error(), path);
  return std::move(*contents);
}

std::map<std::string, std::string> ReadTree(const Path& folder) {
  std::map<std::string, std::string> tree;
  AddTree(folder, "", tree);
  return tree;
}

Path BuildFolder() {
  // Relies on the program lying in bin: from build/debug/bin this gives build/debug, and
  // SourceFolder goes two levels further up.
  return platform::ExecutableFolder().parent_path();
}

Path BinFolder() {
  return BuildFolder() / "bin";
}

Path SourceFolder() {
  return BuildFolder().parent_path().parent_path();
}

}  // namespace test
