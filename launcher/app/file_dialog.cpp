/*
 * Opens the system's pickers and passes the answer through a slot guarded by a mutex. Each request
 * allocates a context that SDL carries to OnAnswer, which stores the path; Take then empties the
 * slot. The context holds its own reference to the slot, so a late answer still has somewhere to
 * go.
 */
#include "launcher/app/file_dialog.h"

#include <SDL3/SDL_dialog.h>

#include <mutex>
#include <utility>

#include "launcher/base/log.h"

namespace launcher {

struct DialogResult {
  std::mutex mutex;
  std::optional<std::string> chosen_path;
};

namespace {

// SDL needs the filter and its texts until the dialog has answered.
struct OpenDialog {
  std::shared_ptr<DialogResult> result;
  std::string filter_name = {};
  std::string extensions = {};
  SDL_DialogFileFilter filter = {};
};

void SDLCALL OnAnswer(void* context, const char* const* paths, int /*filter*/) {
  // Takes ownership back, so the context is freed on every way out.
  const std::unique_ptr<OpenDialog> dialog(static_cast<OpenDialog*>(context));
  if (!paths) LogLine("the file dialog did not open: {}", SDL_GetError());
  // A null list is an error and an empty one a cancelled dialog; both leave an earlier, untaken
  // path in place.
  if (!paths || !paths[0] || !*paths[0]) return;
  const std::lock_guard lock(dialog->result->mutex);
  dialog->result->chosen_path = paths[0];
}

}  // namespace

FileDialog::FileDialog() : result_(std::make_shared<DialogResult>()) {}

void FileDialog::ChooseFile(SDL_Window* parent, std::string filter_name, std::string extensions) {
  auto* dialog = new OpenDialog{result_, std::move(filter_name), std::move(extensions)};
  // Set only now, because it points into the strings at their final place on the heap.
  dialog->filter = {dialog->filter_name.c_str(), dialog->extensions.c_str()};
  SDL_ShowOpenFileDialog(OnAnswer, dialog, parent, &dialog->filter, 1, nullptr, false);
}

void FileDialog::ChooseFolder(SDL_Window* parent, const std::string& start_folder) {
  SDL_ShowOpenFolderDialog(OnAnswer, new OpenDialog{result_}, parent,
                           start_folder.empty() ? nullptr : start_folder.c_str(), false);
}

std::optional<std::string> FileDialog::Take() {
  const std::lock_guard lock(result_->mutex);
  return std::exchange(result_->chosen_path, std::nullopt);
}

}  // namespace launcher
