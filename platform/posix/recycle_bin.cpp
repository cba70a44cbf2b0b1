// The freedesktop trash: a folder that holds `files/NAME`, the thing itself, and
// `info/NAME.trashinfo`, which says where it came from. Each volume has a trash of its own.

#include "platform/recycle_bin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/local_time.h"

namespace platform {
namespace {

// Encodes byte by byte, so "/a b" becomes "/a%20b" and a UTF-8 letter of two bytes becomes two
// escapes. Slashes stay, as the result is still a path.
std::string PercentEncoded(const Path& path) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  constexpr std::string_view kPlainMarks = "/-_.~";
  std::string encoded;
  for (const char c : path.native()) {
    // A char may be negative, which would make the digit indexes below wrong.
    const auto byte = static_cast<uint8_t>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       kPlainMarks.find(c) != std::string_view::npos;
    encoded +=
        plain ? std::string{c} : std::string{'%', kHexDigits[byte / 16], kHexDigits[byte % 16]};
  }
  return encoded;
}

// Climbs while the parent is on the same device. With a volume mounted at /mnt/usb,
// /mnt/usb/photos/old gives /mnt/usb. The root ends the climb, and so does a folder that cannot be
// read.
Path TopOfVolume(Path folder) {
  struct stat here {};
  struct stat above {};
  while (folder.has_relative_path() && stat(folder.c_str(), &here) == 0 &&
         stat(folder.parent_path().c_str(), &above) == 0 && here.st_dev == above.st_dev) {
    folder = folder.parent_path();
  }
  return folder;
}

// A trash that another user made in our name would hand our files to them.
std::error_code PrepareTrash(const Path& trash) {
  if (const auto error = CreateFolders(trash.parent_path())) return error;
  // An existing folder is accepted here and left to the owner check below.
  if (mkdir(trash.c_str(), S_IRWXU) != 0 && errno != EEXIST) return {errno, std::system_category()};
  struct stat status {};
  if (stat(trash.c_str(), &status) != 0 || status.st_uid != geteuid()) {
    return std::make_error_code(std::errc::permission_denied);
  }
  if (const auto error = CreateFolders(trash / "files")) return error;
  return CreateFolders(trash / "info");
}

std::error_code MoveToTrash(const Path& path, const Path& trash) {
  if (const auto error = PrepareTrash(trash)) return error;
  const std::string description = "[Trash Info]\nPath=" + PercentEncoded(path) + "\nDeletionDate=" +
                                  FormatLocalTime(UnixNow(), "%Y-%m-%dT%H:%M:%S") + "\n";
  // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on until a name is free in both folders.
  for (int attempt = 1;; ++attempt) {
    std::string name = path.filename().native();
    if (attempt > 1) name += "." + std::to_string(attempt);
    const Path target = trash / "files" / name;
    // A rename would replace a file that is there without a description. Links are not followed,
    // so that a dangling one also counts as taken.
    if (Stat(target, Links::kDoNotFollow)) continue;

    // Creating the description is what reserves the name against other programs.
    const Path info_path = trash / "info" / (name + ".trashinfo");
    auto info = File::Open(info_path, File::Mode::kCreateNew);
    if (info.error() == std::errc::file_exists) continue;
    if (!info) return info.error();

    // The description is complete before the thing moves, so whatever reaches the trash can be
    // traced to its place. If a step fails, removing the description frees the name again.
    std::error_code error = info->Write(description);
    if (!error) error = info->Close();
    if (!error) error = Rename(path, target);
    if (error) (void)Remove(info_path);
    return error;
  }
}

}  // namespace

std::error_code MoveToRecycleBin(const Path& path, NativeWindow /*owner: the trash asks nothing*/) {
  std::error_code error;
  const Path absolute = std::filesystem::absolute(path, error);
  if (error) return error;
  // Resolves links in the parent alone. If the last part is itself a link, the link goes to the
  // trash and not what it points to.
  const Path parent = std::filesystem::canonical(absolute.parent_path(), error);
  if (error) return error;
  const Path source = parent / absolute.filename();

  if (const Path data = UserFolder(KnownFolder::kApplicationData); !data.empty()) {
    error = MoveToTrash(source, data / "Trash");
    // A rename cannot cross volumes, and that failure alone leads on to the trash of the file's
    // own volume. Success and other errors both return here.
    if (error != std::errc::cross_device_link) return error;
  }
  // For user 1000 and a volume at /mnt/usb, this is /mnt/usb/.Trash-1000.
  return MoveToTrash(source, TopOfVolume(parent) / (".Trash-" + std::to_string(geteuid())));
}

}  // namespace platform
