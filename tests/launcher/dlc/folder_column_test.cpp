/*
 * Builds the states the DLC folder column can be in, draws each one in five languages, and judges
 * the layout by the vertices ImGui received, not by pixels. Details and buttons are recorded
 * separately, so the lowest point of one can be compared with the highest point of the other. The
 * UI scale is shared state: it is set before anything is measured and put back to 1 at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "launcher/app/main_window.h"
#include "launcher/app/window_layout.h"
#include "launcher/pages/dlc/dlc_folder_column.h"
#include "launcher/pages/dlc/dlc_list.h"
#include "launcher/pages/dlc/dlc_page.h"
#include "launcher/ui/kit.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

constexpr const char* kLongPath =
    "C:\\Users\\Alexandra Konstantinopoulou\\AppData\\Roaming\\Trevik Recomps\\Corvandel\\"
    "userdata\\0000000000000000\\48560001\\Deleted DLC";

// Every card, with and without the notice of files left, and every copies message that can go with
// it: copies are known only of a folder.
std::vector<DlcFolderContent> EveryContent() {
  const DlcFolderContent drop_zone;
  const DlcFolderContent found{
      .folder_set = true, .folder = kLongPath, .folder_found = true, .packages = 12};
  DlcFolderContent reading = found;
  reading.reading = true;
  const FreedDlc freed{.copies_deleted = 11, .bytes_freed = 4'000'000'000};

  std::vector<DlcFolderContent> contents;
  // The drop zone yields 4 contents, with and without freed for each value of files_left. The two
  // cards with a folder yield 10 each, which makes 24 in all.
  for (const DlcFolderContent& card : {drop_zone, found, reading}) {
    for (const bool files_left : {false, true}) {
      DlcFolderContent content = card;
      if (files_left) content.files_left = kLongPath;
      contents.push_back(content);
      // The same content is changed step by step, so later entries keep what earlier steps set:
      // the copies messages still carry freed, and the freeing entry still has 12 copies.
      content.freed = freed;
      contents.push_back(content);
      if (!card.folder_set) continue;
      for (const int copies : {1, 12}) {
        content.copies = {.count = copies, .bytes = 5'000'000'000};
        contents.push_back(content);
      }
      content.freeing = true;
      contents.push_back(content);
    }
  }
  return contents;
}

template <typename Draw>
std::vector<ImDrawVert> Drawn(Draw draw) {
  const ImDrawList& list = *ImGui::GetWindowDrawList();
  // An index, not a pointer, marks the start, because the buffer may move as it grows. Only the
  // current window's list is read, so draw must not switch to another window.
  const int first = list.VtxBuffer.Size;
  draw();
  return {list.VtxBuffer.begin() + first, list.VtxBuffer.end()};
}

// The vertices must not be empty, here and in Bottom: the minimum or maximum of an empty range is
// undefined.
float Top(const std::vector<ImDrawVert>& vertices) {
  return std::ranges::min(vertices, {}, [](const ImDrawVert& v) { return v.pos.y; }).pos.y;
}

float Bottom(const std::vector<ImDrawVert>& vertices) {
  return std::ranges::max(vertices, {}, [](const ImDrawVert& v) { return v.pos.y; }).pos.y;
}

// Its first line is the only text of its colour right below the heading.
bool HasDescription(const std::vector<ImDrawVert>& details, const ImRect& column) {
  // With a column top of 100, a heading 20 high and a scale of 1, the band searched runs from 132
  // to 152, both ends excluded.
  const float top = column.Min.y + TextLineHeight(kDlcHeadingText) + Scaled(12);
  return std::ranges::any_of(details, [&](const ImDrawVert& vertex) {
    return vertex.col == color::kTextTertiary && vertex.pos.y > top &&
           vertex.pos.y < top + Scaled(20);
  });
}

// Whatever the column holds, it ends above its buttons, in the smallest window that the launcher
// allows. Only the notice of files left may take the description's room.
TEST(DlcFolderColumn, EverythingFitsAboveTheButtonsInEveryLanguage) {
  test::HeadlessLauncher launcher;
  const ImVec2 smallest(kMinimumWindowSize.width, kMinimumWindowSize.height);
  SetUiScale(UiScaleForWindow(smallest));
  const ImRect column = DlcFolderColumnRect(PageRectIn({{0, 0}, smallest}));
  for (const Language language : {Language::kEnglish, Language::kGerman, Language::kFrench,
                                  Language::kSpanish, Language::kItalian}) {
    const Texts texts(language);
    const std::vector<DlcFolderContent> contents = EveryContent();
    for (size_t i = 0; i < contents.size(); ++i) {
      SCOPED_TRACE(::testing::Message()
                   << "language " << static_cast<int>(language) << ", content " << i);
      std::vector<ImDrawVert> details, buttons;
      launcher.DrawAlone([&] {
        details = Drawn([&] { DrawDlcFolderDetails(column, texts, contents[i]); });
        buttons = Drawn([&] { DrawDlcFolderButtons(column, texts, contents[i]); });
      });
      EXPECT_GE(Top(details), column.Min.y);
      // Touching is allowed, overlap is not. These are expectations rather than assertions, so a
      // failure still lets the loop go on and the scale be reset.
      EXPECT_LE(Bottom(details), Top(buttons)) << "by " << Bottom(details) - Top(buttons) << " px";
      EXPECT_TRUE(!contents[i].files_left.empty() || HasDescription(details, column));
    }
  }
  SetUiScale(1);
}

}  // namespace
}  // namespace launcher
