// What the Packs category does: its tasks, the preparation, and the actions of its rows.
#include <fmt/format.h>

#include <algorithm>

#include "launcher/app/app.h"
#include "launcher/base/folders.h"
#include "launcher/base/log.h"
#include "launcher/dlc/groups.h"
#include "launcher/mods/remove_pack.h"
#include "launcher/pages/mods/packs_page.h"
#include "launcher/pages/settings/settings_page.h"
#include "platform/files.h"

namespace launcher {
namespace {

using Status = ModPackPreparationStatus;

// The text after the last slash of either kind.
std::string LeafName(const std::string& path) {
  // A path from the file dialog or a dropped file may use either slash, so both are searched for.
  // "C:\Mods/a.zip" gives "a.zip", and a path without a slash is returned whole.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks up a language code in a pack's own translations. A missing code gives the fallback, so a
// pack that carries no translations still shows its plain text.
std::string Localized(const std::map<std::string, std::string>& texts, const std::string& code,
                      const std::string& fallback) {
  const auto found = texts.find(code);
  return found == texts.end() ? fallback : found->second;
}

}  // namespace

ModPacksPage::ModPacksPage(App& app)
    : Feature(app),
      read_task_(app.tasks, TaskSlot::kModsFolder),
      add_task_(app.tasks, TaskSlot::kModPackAddition) {
  // Without a settings page there is nothing to attach to, and the category is then simply not
  // drawn. The callback runs ModPacksCategory whenever the settings page asks for this content.
  if (auto* settings = app.Find<SettingsPage>()) {
    settings->AttachContent(PageId::kModsPacks,
                            [this](const ImRect& area) { ModPacksCategory(area); });
  }
  // A deferred addition counts as busy too: it has been accepted, but its task does not start
  // until the running reading has delivered its list.
  app.busy.While(BusyReason::kModPacks,
                 [this] { return IsPreparing() || deferred_add_.has_value(); });
}

bool ModPacksPage::IsPreparing() const {
  return preparation_.Status().state == Status::kRunning;
}

void ModPacksPage::Poll() {
  // The choice made in the file dialog is collected here, frames after the dialog was opened, and
  // never as a replacement: that needs the player's confirmation in TakeAddition.
  if (const auto chosen = dialog_.Take()) AddModPack(*chosen, false);
  WatchPreparation();
}

void ModPacksPage::OnFileDropped(const std::string& path) {
  // A dropped file counts only while this category is the open page and the first-run flow is not
  // running. Elsewhere it is ignored without a message.
  if (app_.page() == PageId::kModsPacks && !app_.install_flow) AddModPack(path, false);
}

void ModPacksPage::OnClosing() {
  if (!IsPreparing()) return;
  LogLine("closing: a mod pack's preparation cancelled");
  preparation_.Cancel();
}

std::string ModPacksPage::LanguageCode() const {
  switch (app_.texts.language()) {
    case Language::kGerman:
      return "de";
    case Language::kFrench:
      return "fr";
    case Language::kSpanish:
      return "es";
    case Language::kItalian:
      return "it";
    // Any other language falls back to the English entry. If a pack has no "en" entry either,
    // Localized returns the pack's untranslated text.
    default:
      return "en";
  }
}

std::string ModPacksPage::DisplayName(const ModPack& pack) const {
  return Localized(pack.names, LanguageCode(), pack.name);
}

std::string ModPacksPage::Description(const ModPack& pack) const {
  return Localized(pack.descriptions, LanguageCode(), pack.description);
}

void ModPacksPage::SetMessage(std::string text, bool is_error) {
  message_ = std::move(text);
  message_is_error_ = is_error;
}

void ModPacksPage::StartModPacksReading() {
  reading_started_ = true;
  // Never beside an addition: a reading between its two renames would drop the pack's line.
  if (read_task_.IsPending() || IsAdding()) {
    // The request is not lost: TakeList sees the flag when the pending reading ends and starts
    // another one.
    reread_ = true;
    return;
  }
  const platform::Path folder = ModsFolder(app_.game_folder);
  // With no Mods folder there is nothing to read, so an empty list is set at once, without a task.
  // It still remembers the folder that SwitchModPack and RemoveModPack work with.
  if (!platform::Stat(folder)) {
    packs_ = ModPacks{.folder = folder};
    partners_stale_ = true;
    return;
  }
  const platform::Path game_data = GameDataRoot(app_.game_folder, app_.arguments);
  read_task_.Start(
      [folder, game_data]() -> std::optional<ModPacks> {
        // An exception becomes an empty result here, so a failed reading reaches TakeList like any
        // other and the follow-up steps there still run.
        try {
          return ReadModPacks(folder, game_data);
        } catch (const std::exception& exception) {
          LogLine("mod packs: the Mods folder could not be read, {}", exception.what());
          return std::nullopt;
        }
      },
      [this, folder](std::optional<ModPacks> list) {
        // If the first reading fails, an empty list stands in for it, since the page shows its
        // spinner for as long as packs_ is unset. Later failures keep the list already shown.
        if (!list && !packs_) list = ModPacks{.folder = folder};
        TakeList(std::move(list));
      });
}

// Runs after each reading and decides what comes next, in a fixed order: a deferred addition, a
// repeated reading, then switching on a pack that was just prepared. The first two return early,
// so switch_on_after_reading_ stays set until a reading with nothing queued behind it.
void ModPacksPage::TakeList(std::optional<ModPacks> list) {
  partners_stale_ = true;
  if (list) packs_ = std::move(*list);
  if (list && packs_->list_unread) SetMessage(app_.texts[Text::kModListUnreadable], true);
  if (list && !packs_->switched_off.empty()) {
    std::string names;
    for (const std::string& folder : packs_->switched_off) {
      const auto pack = std::ranges::find(packs_->packs, folder, &ModPack::folder);
      names.append(names.empty() ? "" : ", ").append(DisplayName(*pack));
    }
    SetMessage(app_.texts.Format(Text::kModSwitchedOffFormat, names), true);
  }
  // An addition asked for meanwhile goes first, and its own reading comes after it.
  if (deferred_add_) {
    // TakeAddition starts a reading whatever the result, so the one asked for before would be a
    // second pass over the same folder.
    reread_ = false;
    return StartAddition(*std::exchange(deferred_add_, std::nullopt));
  }
  if (std::exchange(reread_, false)) return StartModPacksReading();
  if (!switch_on_after_reading_.empty()) {
    // Cleared before use, so the pack is tried once. If the new list lacks it or does not call it
    // ready, it stays off.
    const std::string folder = std::exchange(switch_on_after_reading_, {});
    const auto pack = std::ranges::find(packs_->packs, folder, &ModPack::folder);
    if (pack != packs_->packs.end() && pack->state == ModPackState::kReady) {
      // SwitchModPack clears the message, which at this point usually says that the preparation is
      // done. It is put back unless the switch left a message of its own, such as a list that
      // could not be written.
      const std::string message = message_;
      SwitchModPack(pack - packs_->packs.begin(), true);
      if (message_.empty()) SetMessage(message, false);
    }
  }
}

void ModPacksPage::AddModPack(const std::string& path, bool replace) {
  // A second request during an addition is dropped without a message, as the status line already
  // names the file being added. A running preparation is refused with a message instead.
  if (IsAdding()) return;
  if (IsPreparing()) return SetMessage(app_.texts[Text::kModPreparationBusy], true);
  message_.clear();
  adding_path_ = path;
  LogLine("mod packs: adding {}{}", path, replace ? ", replacing the one installed" : "");
  const Addition request{path, replace};
  if (read_task_.IsPending()) {
    deferred_add_ = request;
  } else {
    StartAddition(request);
  }
}

void ModPacksPage::StartAddition(const Addition& request) {
  const platform::Path mods = ModsFolder(app_.game_folder);
  const platform::Path source = platform::PathFromUtf8(request.path);
  // The work gets copies of its paths and does not touch the page. The result comes back through
  // TakeAddition together with the request, which is needed there for the file name and a possible
  // replacement.
  add_task_.Start(
      [mods, source, replace = request.replace] { return AddModPackTask(mods, source, replace); },
      [this, request](ModPackAdd result) { TakeAddition(request, std::move(result)); });
}

void ModPacksPage::TakeAddition(const Addition& request, ModPackAdd result) {
  const Texts& texts = app_.texts;
  const std::string name = Localized(result.names, LanguageCode(), result.name);
  const std::string leaf = LeafName(request.path);
  // Indexed by the status value, so the order must match the ModPackAdd statuses from 0 up to
  // kFailed. A new status needs its text in the same place.
  constexpr const char* kOutcomes[] = {
      "added", "replaced", "already installed", "its folder taken", "not a pack", "not a zip"};
  // Keeps a failure from reading past the end of kOutcomes. It is logged in the default branch
  // below, with its reason.
  if (result.status >= 0 && result.status < ModPackAdd::kFailed) {
    LogLine("mod packs: {} {}", request.path, kOutcomes[result.status]);
  }
  switch (result.status) {
    case ModPackAdd::kAdded:
      SetMessage(texts.Format(Text::kModAddedFormat, name), false);
      break;
    case ModPackAdd::kReplaced:
      SetMessage(texts.Format(Text::kModReplacedFormat, name, result.version), false);
      break;
    case ModPackAdd::kAlreadyInstalled:
      // Nothing is replaced yet. On confirmation the same path goes through AddModPack again with
      // replace set, including its checks, since another addition or a preparation may have begun
      // while the dialog was open.
      app_.dialogs.ShowConfirm({.title = texts.Format(Text::kReplaceModTitleFormat, name),
                                .text = texts.Format(Text::kReplaceModBodyFormat,
                                                     result.installed_version, result.version),
                                .action_label = texts[Text::kReplace],
                                .action = [this, path = request.path] { AddModPack(path, true); }});
      break;
    case ModPackAdd::kFolderTaken:
      SetMessage(texts.Format(Text::kModFolderTakenFormat, result.id), true);
      break;
    case ModPackAdd::kNotAModPack:
      SetMessage(texts.Format(Text::kNotAModFormat, leaf), true);
      break;
    case ModPackAdd::kNotAZip:
      SetMessage(texts.Format(Text::kNotAZipFormat, leaf), true);
      break;
    default:
      LogLine("mod packs: {} not added, {}", request.path, result.message);
      SetMessage(texts.Format(Text::kModNotAddedFormat, result.message), true);
      break;
  }
  // Read again after failures as well, so that the list shows what is really in the folder.
  StartModPacksReading();
}

void ModPacksPage::SwitchModPack(size_t index, bool on) {
  // The index is a place in the current list. While a reading or an addition is under way that
  // list is about to be replaced, so the request is dropped.
  if (!packs_ || index >= packs_->packs.size() || IsReading() || IsAdding()) return;
  message_.clear();
  ModPack& pack = packs_->packs[index];
  // Switching on an unprepared pack only starts its preparation. The switch itself follows later:
  // WatchPreparation notes the folder, and TakeList calls this method again once the pack is read
  // as ready.
  if (on && pack.state == ModPackState::kNeedsPreparing) {
    if (IsPreparing()) return SetMessage(app_.texts[Text::kModPreparationBusy], true);
    const uint64_t needed = pack.bytes_to_prepare;
    // Free space that cannot be read becomes 0, which skips the check and lets the preparation
    // try. With 3 GB needed and 2 GB free, the request ends here and nothing is written.
    const uint64_t free =
        platform::FreeDiskSpace(packs_->folder / platform::PathFromUtf8(pack.folder)).value_or(0);
    if (free != 0 && free < needed) {
      const char* sign = app_.texts[Text::kDecimalSign];
      SetMessage(app_.texts.Format(Text::kModNeedsSpaceFormat, FormatSize(needed, sign),
                                   FormatSize(free, sign)),
                 true);
      LogLine("mod pack {}: not prepared, {} bytes to write and {} free", pack.folder, needed,
              free);
      return;
    }
    LogLine("mod pack {}: preparing ({} bytes to write)", pack.folder, needed);
    // Tells WatchPreparation that an outcome is still to be reported. It holds the folder name
    // rather than the index, because the list may be read again in the meantime.
    prepared_pack_ = pack.folder;
    preparation_.Start(packs_->folder, GameDataRoot(app_.game_folder, app_.arguments), pack.folder);
    return;
  }
  // Switching on needs a ready pack, but switching off is allowed in every state, so a pack that
  // has become unusable can still be turned off.
  if (on && pack.state != ModPackState::kReady) return;
  const bool written = SetModPackOn(*packs_, index, on);
  partners_stale_ = true;
  // Two failures are told apart: a list that could not be read, and one that was read but could
  // not be written.
  if (!written && packs_->list_unread) {
    LogLine("mod pack {}: not switched, enabled.txt cannot be read", pack.folder);
    return SetMessage(app_.texts[Text::kModListUnreadable], true);
  }
  LogLine("mod pack {}: {}{}", pack.folder, on ? "on" : "off",
          written ? "" : ": enabled.txt not written, the switch put back");
  if (!written) SetMessage(app_.texts[Text::kModListNotWritten], true);
}

void ModPacksPage::WatchPreparation() {
  // Called from every Poll. An empty name means that no outcome is awaited, and the exchange below
  // empties it, so each preparation is reported once.
  if (prepared_pack_.empty()) return;
  const Status status = preparation_.Status();
  if (status.state == Status::kRunning) return;
  const std::string folder = std::exchange(prepared_pack_, {});
  const auto pack = packs_ ? std::ranges::find(packs_->packs, folder, &ModPack::folder)
                           : std::vector<ModPack>::iterator();
  // The pack may be gone from the list by now, or there may be no list, and then the folder name
  // stands in for the display name.
  const std::string name = packs_ && pack != packs_->packs.end() ? DisplayName(*pack) : folder;
  if (status.state == Status::kDone) {
    std::string seconds = fmt::format("{:.1f}", status.seconds);
    // Formatting gives a point, and the language's sign replaces it: "12.3" becomes "12,3" where
    // the sign is a comma.
    std::ranges::replace(seconds, '.', *app_.texts[Text::kDecimalSign]);
    LogLine("mod pack {}: prepared in {} s", folder, seconds);
    SetMessage(app_.texts.Format(Text::kModPreparedFormat, name, seconds), false);
    // The list in memory still says that the pack needs preparing, so switching it on now would
    // start the preparation over. It waits for the reading started below.
    switch_on_after_reading_ = folder;
  } else if (status.state == Status::kFailed) {
    LogLine("mod pack {}: not prepared, {}", folder, status.message);
    SetMessage(app_.texts.Format(Text::kModNotPreparedFormat, name, status.message), true);
  } else {
    LogLine("mod pack {}: preparation cancelled", folder);
  }
  StartModPacksReading();
}

void ModPacksPage::CancelPreparation() {
  LogLine("mod pack {}: cancelling its preparation", preparation_.Status().pack);
  preparation_.Cancel();
}

void ModPacksPage::AskDelete(size_t index) {
  if (!packs_ || index >= packs_->packs.size()) return;
  const ModPack& pack = packs_->packs[index];
  const Texts& texts = app_.texts;
  // The action keeps the folder name, not the index: the list can change while the dialog is open,
  // and an index could then point at another pack.
  app_.dialogs.ShowConfirm({.title = texts.Format(Text::kDeleteModTitleFormat, DisplayName(pack)),
                            .text = texts[Text::kDeleteModBody],
                            .action_label = texts[Text::kDeleteMod],
                            .action = [this, folder = pack.folder] { DeleteModPack(folder); },
                            .destroys = true});
}

void ModPacksPage::DeleteModPack(const std::string& folder) {
  // Checked at the moment of confirmation, as a reading, an addition or a preparation may have
  // started since the question was asked.
  if (!packs_ || IsReading() || IsAdding() || IsPreparing()) return;
  const auto pack = std::ranges::find(packs_->packs, folder, &ModPack::folder);
  if (pack == packs_->packs.end()) return;
  // Copied before the removal, which is handed the very list that the iterator points into.
  const std::string name = DisplayName(*pack);
  packs_->folder = ModsFolder(app_.game_folder);
  const ModPackRemoval removal = RemoveModPack(*packs_, folder);
  partners_stale_ = true;
  const Texts& texts = app_.texts;
  switch (removal.status) {
    case ModPackRemoval::kDeleted:
      LogLine("mod pack {}: deleted", folder);
      SetMessage(texts.Format(Text::kModDeletedFormat, name), false);
      break;
    // The pack is off the list but something of it remains on disk. Here the removal's message is
    // the path left behind, shown to the player with backslashes.
    case ModPackRemoval::kFileLeft: {
      LogLine("mod pack {}: deleted from the list, {} left", folder, removal.message);
      std::string path = removal.message;
      std::ranges::replace(path, '/', '\\');
      SetMessage(texts.Format(Text::kModPartlyDeletedFormat, name, path), true);
      break;
    }
    default:
      LogLine("mod pack {}: not deleted, {}", folder, removal.message);
      SetMessage(texts.Format(Text::kModNotDeletedFormat, name), true);
      break;
  }
  StartModPacksReading();
}

}  // namespace launcher
