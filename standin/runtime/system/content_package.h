// Reads what the runtime needs of the console's content packages (STFS: "LIVE", "PIRS" or
// "CON "): the header's content type and name, the file table and the files. A package comes from
// outside: nothing in it is trusted, and the names of its entries may be anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qor::system::xam::stfs {

inline constexpr uint32_t kDownloadableContent = 2;  // A content type.
inline constexpr uint16_t kRootFolder = 0xFFFF;

// Data blocks are numbered without the three levels of hash tables that lie between them. Each
// table covers 170 blocks or tables of the level below, and is stored once or twice.
struct BlockLayout {
  uint64_t data_start = 0;
  uint64_t table_copies = 1;

  uint64_t BlockOffset(uint64_t block) const;
  // Of the word in the block's hash entry that holds a status byte and the next block's number.
  uint64_t LinkOffset(uint64_t block) const;
};

struct Header {
  uint32_t content_type = 0;
  std::u16string display_name;  // In the first language that has one, else the file's name.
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
  bool complete = false;  // False: the table broke off, and these are the entries before that.
};

class Package {
 public:
  // Reads only the header. Nothing for a file that is unreadable, too short or not a package.
  static std::optional<Package> Open(const platform::Path& path);

  const Header& header() const { return header_; }

  // At most 1024 blocks of it.
  FileTable ReadFileTable() const;

  // Hands the file to `consume` a piece at a time. False when that returns false or the package
  // ends before the file does.
  [[nodiscard]] bool ReadFile(const Entry& entry,
                              const std::function<bool(std::span<const uint8_t>)>& consume) const;

 private:
  Package(platform::File file, Header header)
      : file_(std::move(file)), header_(std::move(header)) {}

  // kNoBlock also when the link cannot be read.
  uint32_t NextBlock(uint32_t block) const;

  platform::File file_;
  Header header_;
};

}  // namespace qor::system::xam::stfs
