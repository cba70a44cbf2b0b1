// assemble_title_shaders FILE: writes the microcode of the title's shaders, as C++ that defines
// sample::shader_sources::kAssembledShaders (standin/title/shader_sources.h).
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "standin/authoring/microcode/assembler.h"
#include "standin/title/shader_sources.h"

namespace {

using sample::shader_sources::ShaderSource;

// One pass builds two texts, the arrays and the table that names them. The lists must be walked in
// the same order as in Assembled, which finds microcode by position alone.
std::string Source() {
  std::string text =
      "// Written by the build: the microcode of the shaders of shader_sources.h, assembled.\n"
      "#include \"standin/title/shader_sources.h\"\n\n"
      "namespace sample::shader_sources {\nnamespace {\n\n";
  std::string table = "const std::span<const uint32_t> kAssembledShaders[] = {\n";
  int index = 0;
  for (const auto list : {std::span<const ShaderSource>(sample::shader_sources::kDefaultScene),
                          std::span<const ShaderSource>(sample::shader_sources::kCheckScenes)}) {
    for (const ShaderSource& shader : list) {
      // Nothing is put between the parts, so the first must end its own last line, as
      // kPositionSource does.
      const std::vector<uint32_t> words = authoring::AssembleGuestShader(
          std::string(shader.parts[0]) + std::string(shader.parts[1]));
      const std::string name = "kShader" + std::to_string(index++);
      text += "constexpr uint32_t " + name + "[] = {";
      for (size_t i = 0; i < words.size(); ++i) {
        // Exactly enough for the longest case: a newline, four spaces, ten characters of number
        // and the terminator.
        char word[16];
        std::snprintf(word, sizeof word, "%s0x%08X", i % 6 == 0 ? "\n    " : " ", words[i]);
        text += word;
        text += ',';
      }
      text += "\n};\n";
      table += "    " + name + ",\n";
    }
  }
  // The table comes after the unnamed namespace closes, so that it defines the array that the
  // header declares extern.
  return text + "\n}  // namespace\n\n" + table + "};\n\n}  // namespace sample::shader_sources\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assemble_title_shaders FILE\n");
    return 2;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << Source();
  // Closing flushes what is still buffered, so the check below also catches a write that fails
  // only then, besides a failed open.
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
