#pragma once

// Reads the console's content packages (STFS: "LIVE", "PIRS" or "CON "). A package comes from
// outside: nothing in it is trusted, and the names of its entries may be anything.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/stfs_layout.h"
#include "platform/files.h"

namespace common::stfs {

struct Header {
  uint32_t content_type = 0;
  uint64_t content_size = 0;
  uint32_t title_id = 0;
  std::string display_name;  // In the first language that has one, else the file's name.
  std::string title_name;
  bool has_file_table = false;
  uint16_t file_table_blocks = 0;
  uint32_t first_file_table_block = 0;
  BlockLayout layout;
};

struct Entry {
  std::string name;  // Its bytes are Latin-1, given here as UTF-8.
  bool is_folder = false;
  uint16_t parent = kRootFolder;  // The index of its folder's entry.
  bool consecutive = false;       // Its blocks follow each other; there is no chain to walk.
  uint32_t first_block = 0;
  uint32_t size = 0;
};

struct FileTable {
  std::vector<Entry> entries;
  bool complete = false;     // False: the table broke off, and these are the entries before that.
  bool read_failed = false;  // It broke off because the file could not be read.
};

class Package {
 public:
  // Reads only the header. Nothing for a file that is unreadable, too short or not a package.
  static std::optional<Package> Open(const platform::Path& path);
  // The same, but a file that is there and cannot be read, for a reason that may pass, gives the
  // error: only a short file, a missing one or another magic is no package.
  static platform::Result<std::optional<Package>> TryOpen(const platform::Path& path);

  const Header& header() const { return header_; }

  // At most kMaxFileTableBlocks of it.
  FileTable ReadFileTable() const;

  // Hands the file to `consume` a piece at a time. False when that returns false or the package
  // ends before the file does.
  [[nodiscard]] bool ReadFile(const Entry& entry,
                              const std::function<bool(std::span<const uint8_t>)>& consume) const;

  // The PNG of the title's thumbnail, else of the content's; empty when it has neither.
  std::vector<uint8_t> ReadThumbnail() const;

 private:
  Package(platform::File file, Header header)
      : file_(std::move(file)), header_(std::move(header)) {}

  // kNoBlock also when the link cannot be read, which sets `read_failed`.
  uint32_t NextBlock(uint32_t block, bool& read_failed) const;

  platform::File file_;
  Header header_;
};

// Decodes a field up to its first zero unit, without trailing spaces.
std::string Utf8FromUtf16BE(std::span<const uint8_t> field);

}  // namespace common::stfs
