// Adding a mod pack from a zip archive, against unzip with the same flush at the end: one archive
// of 256 MiB in a few large files, and one of 10,000 small files.

#include <fmt/core.h>

#include <random>

#include "benchmarks/harness.h"
#include "common/identity.h"
#include "launcher/mods/add_pack.h"
#include "tests/support/files.h"

namespace {

constexpr size_t kMebibyte = 1 << 20;

// Text-like bytes, which deflate to about a third, as a pack's scripts and songs do.
std::string Compressible(size_t size, uint32_t seed) {
  static constexpr std::string_view kWords[] = {"note ", "fret ", "chord ", "drum ", "beat ",
                                                "12 ",   "0.5 ",  "\n",     "star ", "vocal "};
  std::mt19937 random(seed);
  std::string text;
  // The last word can overshoot: from size - 1, a word of six characters ends at size + 5. The
  // spare 8 bytes keep that from reallocating.
  text.reserve(size + 8);
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

// Writes a pack of equal files, all with the contents of seed 1. Its id, bench, is the name of the
// folder below Mods that the comparison in Measure expects.
void WritePack(const platform::Path& pack, int files, size_t bytes_each) {
  test::WriteFile(pack / "mod.toml",
                  fmt::format("format = 1\nid = bench\ntitle_id = {}\n", common::kTitleIdText));
  const std::string contents = Compressible(bytes_each, 1);
  for (int i = 0; i < files; ++i) {
    // The files are spread over at most 100 folders: file 1234 becomes files/data/34/1234.bin.
    test::WriteFile(pack / "files" / fmt::format("data/{}/{}.bin", i % 100, i), contents);
  }
}

void Measure(std::string_view row, const test::TempFolder& temp, int files, size_t bytes_each) {
  constexpr int kRuns = 3;
  const std::string name(row);
  const platform::Path source = temp / name / "Pack";
  WritePack(source, files, bytes_each);
  const auto in_temp = [&](std::string_view command) {
    benchmarks::RunShell(
        fmt::format("cd '{}' && {}", platform::Utf8FromPath(temp.path()), command));
  };
  // zip runs inside the row's own folder, so the names in the archive begin with Pack/, and the
  // archive lands one level up.
  in_temp(fmt::format("cd '{0}' && zip -q -r ../{0}.zip Pack", name));
  const platform::Path archive = temp / (name + ".zip");
  const platform::Path mods = temp / "Mods";

  const auto clean = [&] { in_temp("rm -rf Mods unzipped && sync"); };
  const auto add = [&] {
    const launcher::ModPackAdd result = launcher::AddModPackTask(mods, archive, false);
    benchmarks::Require(result.status == launcher::ModPackAdd::kAdded, result.message);
  };
  const double ours = benchmarks::BestSeconds(kRuns, add, clean);
  // Compares before unzip is measured, as the cleaning removes Mods.
  in_temp(fmt::format("diff -r {}/Pack Mods/bench", name));
  const auto unzip = [&] {
    in_temp(fmt::format("unzip -q {}.zip -d unzipped && sync -f unzipped", name));
  };
  benchmarks::Report(row, ours, benchmarks::BestSeconds(kRuns, unzip, clean), 1.25);
  // Both rows share the temporary folder, so the next one must find neither Mods nor unzipped
  // here.
  clean();
}

}  // namespace

int main() {
  const test::TempFolder temp;
  // 8 files of 32 MiB make 256 MiB; the 10,000 files of 4 KiB below come to about 39 MiB, so there
  // the work per file weighs more.
  Measure("zip_add", temp, 8, 32 * kMebibyte);
  Measure("zip_add_many", temp, 10'000, 4096);
}
