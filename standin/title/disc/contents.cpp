#include "standin/title/disc/contents.h"

#include "standin/authoring/highway/highway_archives.h"
#include "standin/title/disc/shader_library.h"

namespace sample {
namespace {

// The title's code is linked into the game program and its data are other files, so this one never
// changes, and neither does the CRC-32 by which the launcher and the game know it.
void AddExecutable(authoring::DiscWriter& disc) {
  constexpr uint32_t kSampleTitleId = 0x48560001;
  disc.AddFile("default.xex", authoring::MinimalExecutable(kSampleTitleId));
}

void AddDescription(authoring::DiscWriter& disc) {
  disc.AddText("about/readme.txt",
               "Halvorn's sample disc. It is made by the build, and holds nothing of any game.\n");
  // The title reads this at its start, and a mod pack may bring its own.
  disc.AddText("about/version.txt", "the disc's own\n");
}

constexpr void (*kContents[])(authoring::DiscWriter&) = {
    AddExecutable,
    AddDescription,
    authoring::AddHighwayArchives,
    AddShaderLibrary,
};

}  // namespace

authoring::DiscWriter SampleDisc() {
  authoring::DiscWriter disc;
  for (const auto add : kContents) add(disc);
  return disc;
}

}  // namespace sample
