#pragma once

// Whether a disc image holds the one build of the game that this launcher supports.

#include <cstdint>

#include "launcher/disc/xdvdfs.h"
#include "platform/paths.h"

namespace launcher {

struct IsoCheck {
  enum class Status { kValid, kCannotRead, kNoVolume, kNoExecutable, kOtherTitle, kOtherBuild };
  static constexpr uint64_t kUnknownSize = UINT64_MAX;

  Status status = Status::kCannotRead;
  platform::Path image_path;
  uint64_t image_size = 0;
  XdvdfsListing listing;
  // Of default.xex; 0 when it was not read.
  uint32_t title_id = 0;
  uint32_t crc32 = 0;
};

// May take seconds on a slow drive: call it off the UI thread.
IsoCheck CheckIso(const platform::Path& image);

}  // namespace launcher
