#include "src/startup/game_file_check.h"

#include "common/crc32.h"
#include "common/game_files.h"
#include "common/identity.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/message_box.h"

namespace halvorn {
namespace {

constexpr char kExecutable[] = "default.xex";

void ReportMissing(const std::string& folder, const std::string& file) {
  QOR_LOG_ERROR("[startup] Game files not found: {} does not exist", file);
  const std::string message = fmt::format(
      "Game files not found.\n\nCopy the files of your {} (Xbox 360) disc into:\n{}\n\n"
      "so that this file exists:\n{}",
      common::kGameName, folder, file);
  qor::ShowSimpleMessageBox(qor::SimpleMessageBoxType::kError, message, common::kGameName);
}

bool AskToStartAnyway(const std::string& file, uint32_t crc) {
  QOR_LOG_WARN("[startup] {}: CRC32 {:08X}, expected {:08X}: a different version of the game", file,
               crc, common::kExecutableCrc32);
  const std::string message = fmt::format(
      "default.xex is not the version this build was recompiled from (CRC32 {:08X}, expected "
      "{:08X}).\nThe game will most likely crash.\n\nStart anyway?",
      crc, common::kExecutableCrc32);
  return qor::ShowYesNoMessageBox(message, common::kGameName);
}

}  // namespace

bool CheckGameFiles(const std::filesystem::path& game_data_root) {
  const platform::Path path =
      common::FindGameFile(game_data_root, kExecutable).value_or(game_data_root / kExecutable);
  const std::string file = platform::Utf8FromPath(path);
  const auto bytes = platform::ReadFileBytes(path);
  if (!bytes) {
    ReportMissing(platform::Utf8FromPath(game_data_root), file);
    return false;
  }
  const uint32_t crc = common::Crc32(*bytes);
  if (crc != common::kExecutableCrc32) return AskToStartAnyway(file, crc);
  QOR_LOG_INFO("[startup] {}: CRC32 {:08X} (expected version)", file, crc);
  return true;
}

}  // namespace halvorn
