// Run by the build: writes sample.iso, and the same files unpacked as sample_disc, into the
// working folder.

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "standin/title/disc/contents.h"

int main() {
  const platform::Path folder = "sample_disc";
  const platform::Path image = "sample.iso";
  const authoring::DiscWriter disc = sample::SampleDisc();

  // The image goes last, because the build takes it as the sign that both are up to date.
  std::error_code error = platform::RemoveTree(folder);
  if (!error) error = disc.WriteFolder(folder);
  if (!error) error = disc.WriteImage(image);
  if (!error) return EXIT_SUCCESS;

  (void)platform::Remove(image);
  std::fprintf(stderr, "cannot write the sample disc: %s\n", platform::ErrorMessage(error).c_str());
  return EXIT_FAILURE;
}
