/*
 * Keeps a host-order copy of one shader's microcode, analyses it at most once, and owns the
 * translations made from it, keyed by modification word. AnalyzeUcode must succeed before
 * PixelInterpolatorMask means anything, since the mask comes from the stored analysis.
 * Translations are created empty on first request and live until they are destroyed or the shader
 * is. Microcode and translation dumps share one writer, which gives up quietly on failure.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/shader.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <utility>

#include "platform/files.h"
#include "qor/filesystem.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/registers.h"

namespace qor::graphics {
namespace {

std::string_view KindExtension(ShaderKind kind) {
  return kind == ShaderKind::kVertex ? "vert" : "frag";
}

void CopyAndSwap(std::span<const uint32_t> source, uint32_t* destination) {
  constexpr uintptr_t kAlignment = 32;
  // OR-ing the addresses tests both at once, as a low bit set in either survives: 0x40 and 0x50
  // give 0x50, which leaves 16, so the unaligned copy runs. The size passed on counts words, not
  // bytes.
  const uintptr_t addresses =
      reinterpret_cast<uintptr_t>(source.data()) | reinterpret_cast<uintptr_t>(destination);
  if (addresses % kAlignment == 0) {
    memory::copy_and_swap_32_aligned(destination, source.data(), source.size());
  } else {
    memory::copy_and_swap_32_unaligned(destination, source.data(), source.size());
  }
}

// A dump can be made again, so one that cannot be written is skipped without a word.
void WriteDumpFile(const std::filesystem::path& path, const char* mode, std::string_view bytes) {
  std::FILE* file = filesystem::OpenFile(path, mode);
  if (!file) return;
  (void)std::fwrite(bytes.data(), 1, bytes.size(), file);
  (void)std::fclose(file);
}

// Writes "<stem>.bin.<kind>" and, when there is a listing, the text file "<stem>.<kind>".
ShaderDumpPaths WriteDump(const std::filesystem::path& folder, std::string_view stem,
                          ShaderKind kind, std::span<const uint8_t> binary,
                          const std::string* listing) {
  std::filesystem::path absolute_folder;
  // An empty folder leaves the paths relative, so the files land in the current directory. If the
  // folder cannot be resolved or created, nothing is written and both paths come back empty.
  if (!folder.empty()) {
    std::error_code error;
    absolute_folder = std::filesystem::absolute(folder, error);
    if (error || platform::CreateFolders(absolute_folder)) return {};
  }
  // The paths are filled in before the writes and do not tell whether those succeeded.
  ShaderDumpPaths paths;
  paths.binary = absolute_folder / to_path(fmt::format("{}.bin.{}", stem, KindExtension(kind)));
  WriteDumpFile(paths.binary, "wb", {reinterpret_cast<const char*>(binary.data()), binary.size()});
  if (listing) {
    paths.disassembly = absolute_folder / to_path(fmt::format("{}.{}", stem, KindExtension(kind)));
    WriteDumpFile(paths.disassembly, "w", *listing);
  }
  return paths;
}

}  // namespace

std::string Shader::Translation::TranslatedBinaryText() const {
  return {translated_binary_.begin(), translated_binary_.end()};
}

ShaderDumpPaths Shader::Translation::Dump(const std::filesystem::path& folder,
                                          std::string_view tag) const {
  if (!is_valid_) return {};
  return WriteDump(
      folder, fmt::format("shader_{:016X}_{:016X}.{}", shader_.ucode_hash(), modification_, tag),
      shader_.type(), translated_binary_, host_disassembly_.empty() ? nullptr : &host_disassembly_);
}

Shader::Shader(ShaderKind type, uint64_t ucode_hash, std::span<const uint32_t> words,
               bool byte_swap)
    : type_(type), ucode_hash_(ucode_hash), ucode_(words.size()) {
  // The initializer list has already sized ucode_, so both branches overwrite existing elements.
  if (byte_swap) {
    CopyAndSwap(words, ucode_.data());
  } else {
    std::ranges::copy(words, ucode_.begin());
  }
}

bool Shader::AnalyzeUcode(string::StringBuffer& buffer) {
  // A refusal is remembered through the error text, so a second call returns false at once instead
  // of analysing again and dumping again.
  if (is_ucode_analyzed_ || !analysis_error_.empty()) return is_ucode_analyzed_;

  buffer.Reset();
  std::optional<UcodeAnalysis> analysis = AnalyzeMicrocode(type_, ucode_, buffer, analysis_error_);
  if (analysis) {
    analysis_ = std::move(*analysis);
    ucode_disassembly_ = buffer.to_string();
    is_ucode_analyzed_ = true;
    if (analysis_.first_call_or_return) {
      QOR_GPU_LOG_WARN(
          "Shader {:016X} has a call or return at control-flow {}: its translations leave calls "
          "and returns out, so its subroutines do not run",
          ucode_hash_, *analysis_.first_call_or_return);
    }
  }

  // Refused microcode is the kind most worth a look, so it is dumped too, without a disassembly.
  const std::string dump_folder = DumpShadersFlag();
  // This comes after is_ucode_analyzed_ is set, because DumpUcode adds the listing only then.
  if (!dump_folder.empty() && !ucode_.empty()) DumpUcode(to_path(dump_folder));
  return is_ucode_analyzed_;
}

uint32_t Shader::PixelInterpolatorMask(uint32_t program_control, uint32_t context_misc,
                                       uint32_t& param_gen) const {
  const auto control = std::bit_cast<reg::ProgramControl>(program_control);
  uint32_t count = analysis_.register_bound;
  // With relative addressing the instructions alone do not bound the registers, so the highest
  // register set in the program control widens the count.
  if (analysis_.dynamic_register_addressing) {
    count = std::max<uint32_t>(count, control.ps_highest_register + 1);
  }
  count = std::min(count, kInterpolatorCount);
  const uint32_t mask = (1u << count) - 1;

  const uint32_t position = std::bit_cast<reg::ContextMisc>(context_misc).param_gen_position;
  // The generated parameters count only if their register is among the interpolators read. With a
  // count of 3 the mask is 0b111; position 1 makes it 0b101, while position 5 reports kNoParamGen
  // and leaves 0b111. The check on the next line also avoids a shift by UINT32_MAX, which is
  // undefined.
  param_gen = control.param_gen && position < count ? position : kNoParamGen;
  return param_gen == kNoParamGen ? mask : mask & ~(1u << param_gen);
}

Shader::Translation* Shader::TranslationForModification(uint64_t modification, bool* created) {
  // Indexing inserts a null entry for a new modification, so `created` must be read before the
  // entry is filled. The map owns translations through pointers, so a returned one stays valid
  // when later insertions rehash the map.
  std::unique_ptr<Translation>& translation = translations_[modification];
  if (created) *created = !translation;
  if (!translation) translation = CreateTranslation(modification);
  return translation.get();
}

void Shader::DestroyTranslation(uint64_t modification) {
  // Pointers handed out for this modification dangle afterwards. An unknown modification is
  // ignored.
  translations_.erase(modification);
}

ShaderDumpPaths Shader::DumpUcode(const std::filesystem::path& folder) const {
  // The bytes are the host-order words, so for a byte-swapped shader the file differs from guest
  // memory.
  const std::span bytes(reinterpret_cast<const uint8_t*>(ucode_.data()),
                        ucode_.size() * sizeof(uint32_t));
  return WriteDump(folder, fmt::format("shader_{:016X}.ucode", ucode_hash_), type_, bytes,
                   is_ucode_analyzed_ ? &ucode_disassembly_ : nullptr);
}

std::unique_ptr<Shader::Translation> Shader::CreateTranslation(uint64_t modification) {
  // A subclass overrides this to supply its own Translation type. It must not return null, as
  // TranslationForModification passes the result on as never null.
  return std::make_unique<Translation>(*this, modification);
}

}  // namespace qor::graphics
