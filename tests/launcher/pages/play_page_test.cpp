/*
 * Checks that the play page's notices fit their boxes, by drawing the page without a window and
 * reading the vertices ImGui was given. DrawNotice sets up the page's content for one notice,
 * draws it and sorts the new vertices by color into a box and a text rectangle. The test then
 * compares the two for each listed language and notice, because the length of the text, and so its
 * wrapping, changes with both.
 */
#include "launcher/pages/play/play_page.h"

#include <gtest/gtest.h>

#include "launcher/ui/colors.h"
#include "tests/support/launcher/headless_launcher.h"

namespace launcher {
namespace {

// What a notice names is a path and the system's words for what went wrong, long ones here.
constexpr const char* kFailure =
    "C:\\Users\\Alexandra Konstantinopoulou\\AppData\\Roaming\\Trevik Recomps\\profiles\\"
    "0123456789ABCDEF\\profile.toml: The process cannot access the file because it is being used "
    "by another process.";

struct NoticeCase {
  Text text;
  bool with_link;
};
constexpr NoticeCase kNotices[] = {
    {Text::kProfilesUnreadableFormat, false}, {Text::kCurrentProfileUnreadableFormat, false},
    {Text::kProfilesFromNewerLauncher, false}, {Text::kSavesMovedFormat, false},
    {Text::kSavesNotMovedFormat, false},       {Text::kGameClosedWithErrorFormat, true},
    {Text::kUpdatedToFormat, true},
};

// The notice's box, and every glyph of its text: the fill and the text colour tell them apart, and
// nothing else of the page is drawn in the text colour near the top.
struct DrawnNotice {
  // Both rectangles start inside out, so the first point added sets all four sides. If nothing is
  // added, Min stays above Max, which the test uses to notice that nothing was drawn.
  ImRect box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  ImRect text{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
};

DrawnNotice DrawNotice(test::HeadlessLauncher& launcher, const Texts& texts,
                       const NoticeCase& notice) {
  // These two must equal the fill colors the page draws with, to the bit. If a fill changes there
  // and not here, no vertex matches and the box stays empty.
  constexpr ImU32 kWarningFill = 0xff1c1f3a;
  constexpr ImU32 kGoodNewsFill = 0xff1f2817;
  PlayPageContent content;
  // Two notices are not passed as text: the page makes them itself from the exit code or from the
  // update flag. The others are formatted here with the long failure text.
  if (notice.text == Text::kGameClosedWithErrorFormat) {
    content.last_exit_code = 0xC0000005;
  } else if (notice.text == Text::kUpdatedToFormat) {
    content.just_updated = true;
  } else {
    content.notice = texts.Format(notice.text, kFailure);
    content.notice_is_warning = true;
  }
  DrawnNotice drawn;
  launcher.DrawAlone([&] {
    const ImRect page({0, 100}, {1280, 760});
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // The list may already hold vertices, so the search starts at those DrawPlayPage adds.
    const int first = list.VtxBuffer.Size;
    DrawPlayPage(page, texts, content);
    for (int i = first; i < list.VtxBuffer.Size; ++i) {
      const ImDrawVert& vertex = list.VtxBuffer[i];
      if (vertex.col == kWarningFill || vertex.col == kGoodNewsFill) drawn.box.Add(vertex.pos);
      // The height limit, 100 + 200 = 300, keeps the page's other text in this color out of the
      // rectangle.
      if (vertex.col == color::kText && vertex.pos.y < page.Min.y + 200) drawn.text.Add(vertex.pos);
    }
  });
  return drawn;
}

TEST(PlayPage, EveryNoticeFitsItsBoxInEveryLanguage) {
  test::HeadlessLauncher launcher;
  for (const Language language : {Language::kEnglish, Language::kGerman, Language::kFrench,
                                  Language::kSpanish, Language::kItalian}) {
    const Texts texts(language);
    for (const NoticeCase& notice : kNotices) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(language) << ", text "
                                        << static_cast<int>(notice.text));
      const DrawnNotice drawn = DrawNotice(launcher, texts, notice);
      // Without these two checks, an undrawn notice could pass or fail the comparison for the
      // wrong reason.
      ASSERT_LT(drawn.box.Min.x, drawn.box.Max.x);
      ASSERT_LT(drawn.text.Min.x, drawn.text.Max.x);
      EXPECT_TRUE(drawn.box.Contains(drawn.text))
          << "box " << drawn.box.Min.x << "," << drawn.box.Min.y << " to " << drawn.box.Max.x
          << "," << drawn.box.Max.y << "; text to " << drawn.text.Max.x << ","
          << drawn.text.Max.y;
    }
  }
}

}  // namespace
}  // namespace launcher
