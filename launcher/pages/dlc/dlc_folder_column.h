// The DLC page's left column: the player's folder and what its reading found, what became of the
// installed copies, and the buttons that choose and open the folder. It keeps nothing between
// frames: the page fills in what it shows and acts on what it returns.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

#include "launcher/dlc/library.h"
#include "launcher/pages/dlc/dlc_model.h"
#include "launcher/text/texts.h"

namespace launcher {

inline constexpr char kDlcChooseButton[] = "##dlc_choose";
inline constexpr char kDlcOpenLink[] = "##dlc_open";
inline constexpr char kDlcRemoveCopiesButton[] = "##dlc_remove_copies";

struct DlcFolderContent {
  bool folder_set = false;  // The last reading had a folder.
  bool reading = false;     // The folder is being read.
  // On the card: the last reading's folder, or while a reading runs without one, the saved folder.
  platform::Path folder;
  bool folder_found = false;
  size_t packages = 0;
  int packages_for_this_game = 0;
  platform::Path files_left;  // Where a deletion left files; empty when it left none.
  bool freeing = false;       // Copies are being deleted.
  DlcModel::Copies copies;
  std::optional<FreedDlc> freed;
};

enum class DlcFolderAction { kNone, kChooseFolder, kOpenFolder, kRemoveCopies };

// The column's two parts: what it says from its top down, and the buttons at its foot, which keep
// their place whatever the part above holds.
DlcFolderAction DrawDlcFolderDetails(const ImRect& column, const Texts& texts,
                                     const DlcFolderContent& content);
DlcFolderAction DrawDlcFolderButtons(const ImRect& column, const Texts& texts,
                                     const DlcFolderContent& content);

}  // namespace launcher
