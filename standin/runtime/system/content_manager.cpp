#include "qor/system/content_manager.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "standin/runtime/base/files.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/base/status.h"
#include "standin/runtime/system/content_package.h"
#include "standin/support/byte_order.h"
#include "standin/support/strings.h"

namespace qor::system::xam {
namespace {

using platform::Path;
using standin::IsValidFileName;
using support::StoreBig;

// Where a title's downloadable content lies, which the launcher switches and removes too.
class ContentFolders {
 public:
  // Content belongs to no player, which is the user of id 0.
  ContentFolders(const Path& user_data, uint32_t title_id)
      : title_(user_data / "0000000000000000" / fmt::format("{:08X}", title_id)) {}

  const Path& title() const { return title_; }
  // A folder for each installed package that the game loads.
  Path content() const { return title_ / kContentType; }
  // A file for each installed package: its folder's name and kHeaderSuffix.
  Path headers() const { return title_ / "Headers" / kContentType; }
  // A comment line, then the path of each package that the game reads where it lies.
  Path package_list() const { return title_ / "content_packages.txt"; }

  static constexpr char kHeaderSuffix[] = ".header";
  // A header file ends with the package's name, in UTF-16BE.
  static constexpr size_t kHeaderNameOffset = 8;
  static constexpr size_t kHeaderBytes = 264;

 private:
  static constexpr char kContentType[] = "00000002";

  Path title_;
};

using HeaderRecord = std::array<uint8_t, ContentFolders::kHeaderBytes>;

// The console's record of installed content: device, content type, display name.
HeaderRecord ContentHeader(const stfs::Header& header) {
  constexpr uint32_t kHardDisk = 1;
  constexpr size_t kContentTypeOffset = 4, kNameUnits = 128;
  HeaderRecord record = {};
  StoreBig(&record[0], kHardDisk);
  StoreBig(&record[kContentTypeOffset], header.content_type);
  const std::u16string& name = header.display_name;
  for (size_t i = 0; i < std::min(name.size(), kNameUnits); ++i) {
    StoreBig<uint16_t>(&record[ContentFolders::kHeaderNameOffset + i * 2], name[i]);
  }
  return record;
}

Status ExtractFile(const stfs::Package& package, const stfs::Entry& entry, const Path& target) {
  auto file = platform::File::Open(target, platform::File::Mode::kCreateNew);
  if (!file) return kStatusAccessDenied;
  std::error_code error;
  const bool complete = package.ReadFile(entry, [&](std::span<const uint8_t> piece) {
    error = file->Write(piece);
    return !error;
  });
  if (error || file->Sync() || file->Close()) return kStatusAccessDenied;
  return complete ? kStatusSuccess : kStatusFileCorrupt;
}

Status ExtractAll(const stfs::Package& package, const Path& folder) {
  const stfs::FileTable table = package.ReadFileTable();
  if (!table.complete || table.entries.empty()) return kStatusFileCorrupt;
  if (platform::CreateFolders(folder)) return kStatusAccessDenied;

  std::vector<Path> paths;  // Of the entries so far: a folder comes before what it holds.
  for (const stfs::Entry& entry : table.entries) {
    const bool in_root = entry.parent == stfs::kRootFolder;
    const bool parent_known = entry.parent < paths.size() && table.entries[entry.parent].is_folder;
    if (!IsValidFileName(entry.name) || !(in_root || parent_known)) return kStatusFileCorrupt;
    Path path = (in_root ? folder : paths[entry.parent]) / platform::PathFromUtf8(entry.name);
    if (entry.is_folder) {
      if (platform::CreateFolders(path)) return kStatusAccessDenied;
    } else if (const Status status = ExtractFile(package, entry, path); Failed(status)) {
      return status;
    }
    paths.push_back(std::move(path));
  }
  return kStatusSuccess;
}

// Puts `fresh` at `target`. What was there goes to `previous`, and comes back on failure.
std::error_code SwapIn(const Path& fresh, const Path& target, const Path& previous) {
  if (const auto error = platform::CreateFolders(target.parent_path())) return error;
  const std::error_code moved_away = platform::Rename(target, previous);
  if (moved_away && !platform::IsMissing(moved_away)) return moved_away;
  const std::error_code error = platform::Rename(fresh, target);
  if (error && !moved_away) (void)platform::Rename(previous, target);
  return error;
}

Status InstallThrough(const Path& staging, const stfs::Package& package,
                      const ContentFolders& folders, const Path& name) {
  if (const Status status = ExtractAll(package, staging / "new"); Failed(status)) return status;
  Path header_file = folders.headers() / name;
  header_file += ContentFolders::kHeaderSuffix;
  const bool failed = platform::CreateFolders(header_file.parent_path()) ||
                      standin::ReplaceFile(header_file, ContentHeader(package.header())) ||
                      SwapIn(staging / "new", folders.content() / name, staging / "old");
  return failed ? kStatusAccessDenied : kStatusSuccess;
}

}  // namespace

Status ContentManager::InstallContent(const std::filesystem::path& package_file) {
  if (!platform::IsFile(package_file)) return kStatusNoSuchFile;
  const auto package = stfs::Package::Open(package_file);
  if (!package) return kStatusFileCorrupt;
  const Path name = package_file.filename();
  if (package->header().content_type != stfs::kDownloadableContent ||
      !IsValidFileName(platform::Utf8FromPath(name))) {
    return kStatusInvalidParameter;
  }

  const ContentFolders folders(kernel_.runtime()->user_data_root(), kernel_.title_id());
  // Beside the content folder, where neither the game nor a launcher sees half a package.
  const Path staging = folders.title() / "Installing" / name;
  if (platform::RemoveTree(staging)) return kStatusAccessDenied;
  const Status status = InstallThrough(staging, *package, folders, name);
  (void)platform::RemoveTree(staging);
  (void)platform::Remove(staging.parent_path());
  return status;
}

void ContentManager::MountPackages() {
  const ContentFolders folders(kernel_.runtime()->user_data_root(), kernel_.title_id());
  const auto list = platform::ReadFileText(folders.package_list());
  if (!list) {
    if (platform::IsMissing(list.error())) return;
    QOR_LOG_WARN("The list of content packages cannot be read: {}",
                 platform::ErrorMessage(list.error()));
    return;
  }
  for (const std::string_view line : support::SplitLines(*list)) {
    if (line.empty() || line.starts_with('#')) continue;
    if (const auto package = stfs::Package::Open(platform::PathFromUtf8(line))) {
      QOR_LOG_INFO("Content package \"{}\" mounted from {}",
                   support::Utf16ToUtf8(package->header().display_name), line);
    } else {
      QOR_LOG_WARN("Content package {} cannot be read: not mounted", line);
    }
  }
}

}  // namespace qor::system::xam
