// The system's dialogs for choosing a file or a folder. They do not block: the owner asks for the
// result in every frame.
#pragma once

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace launcher {

struct DialogResult;

class FileDialog {
 public:
  FileDialog();

  // `extensions` is like "png;jpg". Paths are UTF-8.
  void ChooseFile(SDL_Window* parent, std::string filter_name, std::string extensions);
  void ChooseFolder(SDL_Window* parent, const std::string& start_folder = {});

  // The chosen path, once. A cancelled dialog gives none.
  std::optional<std::string> Take();

 private:
  // Shared with the dialog, which answers on a thread of its own and may outlive us.
  std::shared_ptr<DialogResult> result_;
};

}  // namespace launcher
