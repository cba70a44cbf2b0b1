// Mods > Packs: the mod packs of the Mods folder, added from a .zip or a folder (chosen or
// dropped), switched on and off, prepared when they carry patches, and deleted. The list is read,
// and packs added, on tasks; a pack's preparation runs on its own worker. A reading and an addition
// never run together: the one asked for second waits for the first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/app/feature.h"
#include "launcher/app/file_dialog.h"
#include "launcher/app/task.h"
#include "launcher/mods/add_pack.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/mods/pack_preparation.h"

struct ImRect;

namespace launcher {

struct ItemState;

class ModPacksPage : public Feature {
 public:
  explicit ModPacksPage(App& app);

  void Poll() override;
  void OnFileDropped(const std::string& path) override;
  void OnClosing() override;

  // For the page and for tests. Paths are UTF-8.
  void StartModPacksReading();
  void AddModPack(const std::string& path, bool replace);
  void SwitchModPack(size_t index, bool on);
  void AskDelete(size_t index);
  void DeleteModPack(const std::string& folder);
  void CancelPreparation();

  const std::optional<ModPacks>& packs() const { return packs_; }
  const std::string& message() const { return message_; }
  bool message_is_error() const { return message_is_error_; }
  bool IsReading() const { return read_task_.IsPending(); }
  bool IsAdding() const { return add_task_.IsPending() || deferred_add_.has_value(); }
  bool IsPreparing() const;
  const ModPackPreparation& preparation() const { return preparation_; }

  // In the launcher's language.
  std::string DisplayName(const ModPack& pack) const;
  std::string Description(const ModPack& pack) const;

 private:
  struct Addition {
    std::string path;
    bool replace = false;
  };

  // Both run on the UI thread as the task's result is taken.
  // Nothing when the reading failed, as when memory ran out: the last list stays.
  void TakeList(std::optional<ModPacks> list);
  void TakeAddition(const Addition& request, ModPackAdd result);
  void StartAddition(const Addition& request);
  void WatchPreparation();
  void SetMessage(std::string text, bool is_error);
  std::string LanguageCode() const;

  void ModPacksCategory(const ImRect& area);
  void DrawHeader(const ImRect& panel);
  std::string StatusLine() const;
  void DrawList(const ImRect& area);
  void DrawRow(const ImRect& rect, size_t index, const std::vector<int>& partners,
               const ModPackPreparationStatus& status);
  // The switch and the delete button, at the row's right; returns their left edge.
  float DrawRowControls(const ImRect& top, size_t index, const ItemState& item, bool preparing_row,
                        bool interactive, const ModPackPreparationStatus& status);
  // The pack's name, version and author, second line and progress, left of `right`.
  void DrawRowText(const ImRect& top, float right, const ModPack& pack, int partner,
                   bool preparing_row, const ModPackPreparationStatus& status) const;
  std::string VersionAndAuthor(const ModPack& pack) const;
  std::pair<std::string, unsigned> SecondLine(const ModPack& pack, int partner, bool preparing_row,
                                              const ModPackPreparationStatus& status) const;
  void ShowInfo() const;

  Task<std::optional<ModPacks>> read_task_;
  Task<ModPackAdd> add_task_;
  ModPackPreparation preparation_;
  FileDialog dialog_;

  std::optional<ModPacks> packs_;
  // For each pack, another that is on and replaces one of its files, or -1. Worked out again only
  // when the list or a switch changes, since packs may hold thousands of files.
  std::vector<int> partners_;
  bool partners_stale_ = true;
  bool reading_started_ = false;
  bool reread_ = false;
  std::optional<Addition> deferred_add_;
  std::string adding_path_;
  // The pack whose preparation runs, and, once it succeeded, the one to switch on after the
  // next reading.
  std::string prepared_pack_;
  std::string switch_on_after_reading_;
  std::string message_;
  bool message_is_error_ = false;

  // Set while drawing, acted on after the rows.
  std::optional<std::pair<size_t, bool>> switch_request_;
  std::optional<size_t> delete_request_;
  bool cancel_request_ = false;
  int focus_kind_ = 0;  // 0 nothing of the list, 1 a pack, 2 the preparing pack.
};

}  // namespace launcher
