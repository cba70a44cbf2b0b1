#pragma once

// Reads XDVDFS, the file system of the console's discs, straight from an image file. The image is
// not trusted: nothing in a listing lies outside it, and no listed path can leave the folder that
// it is extracted to. Each call opens the image for itself, so any thread may call.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace launcher {

// Paths are UTF-8, relative to the volume's root, with '/' between their names.
struct XdvdfsFile {
  std::string path;
  uint64_t offset = 0;  // Of its data, from the start of the image file.
  uint64_t size = 0;
};

struct XdvdfsListing {
  uint64_t partition_offset = 0;
  std::vector<std::string> directories;  // Each before anything inside it.
  std::vector<XdvdfsFile> files;
  uint64_t total_bytes = 0;
};

class XdvdfsImage {
 public:
  enum class ListResult {
    kListed,
    kCannotOpen,
    kNoVolume,
    kDamaged,  // Or the volume holds no file.
  };

  // The listing is only of use after kListed.
  [[nodiscard]] static ListResult List(const platform::Path& image, XdvdfsListing& listing);

  // Refuses a file of more than 256 MiB or one that the image cannot hold, leaving `bytes` as it is.
  [[nodiscard]] static bool ReadFile(const platform::Path& image, const XdvdfsFile& file,
                                     std::vector<uint8_t>& bytes);
};

// Whether this is the game's executable: default.xex at the root, in any letter case.
bool IsGameExecutable(const XdvdfsFile& file);

}  // namespace launcher
