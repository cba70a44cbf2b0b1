/*
 * Lists the disc image, finds the game's executable in it and compares its title and checksum with
 * the supported build, giving the first obstacle as the status.
 */
#include "launcher/disc/iso_check.h"

#include <algorithm>
#include <vector>

#include "common/crc32.h"
#include "common/identity.h"
#include "common/xex_header.h"
#include "platform/files.h"

namespace launcher {
namespace {

IsoCheck::Status Examine(IsoCheck& check) {
  using Status = IsoCheck::Status;
  const auto listed = XdvdfsImage::List(check.image_path, check.listing);
  if (listed == XdvdfsImage::ListResult::kNoVolume) return Status::kNoVolume;
  if (listed != XdvdfsImage::ListResult::kListed) return Status::kCannotRead;

  const auto executable = std::ranges::find_if(check.listing.files, IsGameExecutable);
  if (executable == check.listing.files.end()) return Status::kNoExecutable;
  std::vector<uint8_t> bytes;
  if (!XdvdfsImage::ReadFile(check.image_path, *executable, bytes)) return Status::kCannotRead;

  // Filled in before judging, so a rejected executable's values can still be shown.
  check.title_id = common::XexTitleId(bytes);
  check.crc32 = common::Crc32(bytes);
  // The title goes first: another game is kOtherTitle, while the right game with even one changed
  // byte is kOtherBuild.
  if (check.title_id != common::kTitleId) return Status::kOtherTitle;
  return check.crc32 == common::kExecutableCrc32 ? Status::kValid : Status::kOtherBuild;
}

}  // namespace

IsoCheck CheckIso(const platform::Path& image) {
  IsoCheck check;
  check.image_path = image;
  const auto info = platform::Stat(image);
  // An unknown size does not end the check; Examine decides the status.
  check.image_size = info ? info->size : IsoCheck::kUnknownSize;
  check.status = Examine(check);
  return check;
}

}  // namespace launcher
