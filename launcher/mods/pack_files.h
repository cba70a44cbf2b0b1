// Small file operations of mod packs: listing a pack's folders, and the order of the pack list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace launcher {

// The UTF-8 paths, with "/", of every regular file below `folder`, in no particular order;
// links to folders are not entered, and unfinished outputs of a preparation (see IsPartFile) are
// left out. A missing folder, or a path that is no folder, gives nothing and success; any other
// failure to look, also part-way, clears `ok`, and the list then holds what was seen before it.
std::vector<std::string> ListPackFiles(const platform::Path& folder, bool& ok);

// Whether the name's last ".part" is followed by digits and nothing else: what a patch leaves
// beside its target while it is made.
bool IsPartFile(std::string_view name);

// The order of the pack list, which is the load order: ASCII letters without regard to case,
// then the exact bytes. So b, A, a, B sort to A, a, B, b.
bool ModPackFolderLess(std::string_view a, std::string_view b);

// The folder's mod.toml, found in any letter case, also where names are case-sensitive. The
// lower-case name when there is none.
platform::Path ManifestPath(const platform::Path& folder);

// Whether `inner` is `outer` or lies below it once the links of both are resolved; false when
// that cannot be told.
bool LiesWithin(const platform::Path& inner, const platform::Path& outer);

// `folder` joined with a pack-relative UTF-8 path, each "/" a separator. A backslash stays a
// character of the name where the system allows one.
platform::Path PackPath(const platform::Path& folder, std::string_view relative_utf8);

}  // namespace launcher
