#pragma once

// Writes XDVDFS disc images: the sample title's, and those that tests and benchmarks need. It
// checks no names, so that a test can write a hostile one.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "platform/paths.h"

namespace authoring {

// Paths on the disc are UTF-8 of Latin-1 characters, with '/' between their names. Folders on the
// way are implied, and adding a path again replaces it.
class DiscWriter {
 public:
  void AddFile(std::string_view path, std::vector<uint8_t> bytes);
  void AddText(std::string_view path, std::string_view text);
  // `source` is streamed when the disc is written, so it may be of any size up to 4 GiB.
  void AddCopyOf(std::string_view path, const platform::Path& source);
  void AddFolder(std::string_view path);

  // What lies before `partition_offset` is left as a hole in the file.
  [[nodiscard]] std::error_code WriteImage(const platform::Path& image,
                                           uint64_t partition_offset = 0) const;
  // The same files unpacked, over what `folder` holds.
  [[nodiscard]] std::error_code WriteFolder(const platform::Path& folder) const;

  struct Node;
  using Folder = std::map<std::string, Node>;
  struct Node {
    std::variant<Folder, std::vector<uint8_t>, platform::Path> contents;
  };

 private:
  Node& NodeAt(std::string_view path);

  Node root_;
};

// The smallest console executable that has a title id: a header, and no code.
std::vector<uint8_t> MinimalExecutable(uint32_t title_id);

}  // namespace authoring
