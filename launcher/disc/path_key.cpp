/*
 * Folds the spellings of one folder to a single key.
 */
#include "launcher/disc/path_key.h"

#include <cwctype>

#include "common/utf8.h"

namespace launcher {

std::wstring PathKey(const platform::Path& folder) {
  std::error_code error;
  const platform::Path resolved = std::filesystem::weakly_canonical(folder, error);
  if (error) return {};

  std::wstring key;
  for (const char16_t unit : common::Utf8ToUtf16(platform::ToUtf8(resolved))) {
    key += unit == u'\\' ? L'/' : static_cast<wchar_t>(std::towlower(unit));
  }
  // Without the closing slash, the key for c:/game would also be a prefix of the key for c:/game2.
  if (!key.empty() && !key.ends_with(L'/')) key += L'/';
  return key;
}

}  // namespace launcher
