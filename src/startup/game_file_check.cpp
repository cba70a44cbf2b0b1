/*
 * Reads the game's executable from the data folder and compares its CRC-32 with the one the build
 * expects. A file that cannot be read ends the check; a differing one leaves the decision to the
 * player. Both paths go through Ask, which logs the message before it looks for a preset answer or
 * opens a box.
 */
#include "src/startup/game_file_check.h"

#include "common/crc32.h"
#include "common/game_files.h"
#include "common/identity.h"
#include "platform/message_box.h"
#include "qor/cvar.h"
#include "qorlith-sdk/src/base/log.h"

namespace halvorn {
namespace {

// The runtime's: "yes" or "no" answers every message box unseen, for unattended runs. A runtime
// without it leaves it empty, and the boxes are shown.
constexpr char kUnattendedAnswerFlag[] = "message_box_answer";

constexpr char kExecutable[] = "default.xex";

// The log keeps what the player was told, also when nobody was there to read it.
bool Ask(platform::MessageBoxKind kind, const std::string& message) {
  QOR_LOG_INFO("Message box \"{}\": {}", common::kGameName, message);
  const std::string preset = qor::cvar::GetFlagByName(kUnattendedAnswerFlag);
  // A preset other than "yes" counts as no.
  if (!preset.empty()) return preset == "yes";
  const std::optional<bool> answer = platform::ShowMessageBox(kind, common::kGameName, message);
  if (!answer) QOR_LOG_WARN("[startup] The message box cannot be shown");
  // Without an answer the result is a refusal, so a mismatched file does not start the game
  // unseen.
  return answer.value_or(false);
}

void ReportMissing(const std::string& folder, const std::string& file) {
  QOR_LOG_ERROR("[startup] Game files not found: {} does not exist", file);
  const std::string message = fmt::format(
      "Game files not found.\n\nCopy the files of your {} (Xbox 360) disc into:\n{}\n\n"
      "so that this file exists:\n{}",
      common::kGameName, folder, file);
  // The answer is dropped: CheckGameFiles returns false here even when the preset is "yes".
  Ask(platform::MessageBoxKind::kError, message);
}

bool AskToStartAnyway(const std::string& file, uint32_t crc) {
  QOR_LOG_WARN("[startup] {}: CRC32 {:08X}, expected {:08X}: a different version of the game", file,
               crc, common::kExecutableCrc32);
  const std::string message = fmt::format(
      "default.xex is not the version this build was recompiled from (CRC32 {:08X}, expected "
      "{:08X}).\nThe game will most likely crash.\n\nStart anyway?",
      crc, common::kExecutableCrc32);
  return Ask(platform::MessageBoxKind::kYesOrNo, message);
}

}  // namespace

bool CheckGameFiles(const std::filesystem::path& game_data_root) {
  // When the search finds nothing, the plain path stands in, so that the messages still have a
  // file to name.
  const platform::Path path =
      common::FindGameFile(game_data_root, kExecutable).value_or(game_data_root / kExecutable);
  const std::string file = platform::Utf8FromPath(path);
  const auto bytes = platform::ReadFileBytes(path);
  if (!bytes) {
    ReportMissing(platform::Utf8FromPath(game_data_root), file);
    return false;
  }
  const uint32_t crc = common::Crc32(*bytes);
  // The player's yes becomes the result, so true does not prove that the checksum matched.
  if (crc != common::kExecutableCrc32) return AskToStartAnyway(file, crc);
  QOR_LOG_INFO("[startup] {}: CRC32 {:08X} (expected version)", file, crc);
  return true;
}

}  // namespace halvorn
