#pragma once

// Where a title's downloadable content lies. The game's runtime installs and reads it; the launcher
// switches and removes it.

#include <cstddef>
#include <cstdint>

#include "platform/paths.h"

namespace common {

class ContentFolders {
 public:
  ContentFolders(const platform::Path& user_data, uint32_t title_id);

  const platform::Path& title() const { return title_; }
  // A folder for each installed package that the game loads.
  platform::Path content() const { return title_ / kContentType; }
  // A file for each installed package: its folder's name and kHeaderSuffix.
  platform::Path headers() const { return title_ / "Headers" / kContentType; }
  // A comment line, then the path of each package that the game reads where it lies.
  platform::Path package_list() const { return title_ / "content_packages.txt"; }

  static constexpr char kHeaderSuffix[] = ".header";
  // A header file ends with the package's name, in UTF-16BE.
  static constexpr size_t kHeaderNameOffset = 8;
  static constexpr size_t kHeaderBytes = 264;

 private:
  static constexpr char kContentType[] = "00000002";

  platform::Path title_;
};

}  // namespace common
