// One guest shader: its microcode, the analysis of it, and every translation made from it.
//
//   Shader shader(kind, hash, guest_words, /*byte_swap=*/true);
//   if (!shader.AnalyzeUcode(scratch)) { ... shader.analysis_error() ... }
//   translator.TranslateAnalyzedShader(*shader.TranslationForModification(modification));
//
// Nothing here locks. The owner serialises the analysis and changes to the set of translations;
// after that, different translations may be translated on different threads.

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qor/string_buffer.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"

namespace qor::graphics {

struct TranslationError {
  bool is_fatal = false;
  std::string message;
};

// The files of a dump. A path is empty where there was nothing to write.
struct ShaderDumpPaths {
  std::filesystem::path binary;
  std::filesystem::path disassembly;
};

class Shader {
 public:
  // The host form of the shader for one modification word.
  class Translation {
   public:
    Translation(Shader& shader, uint64_t modification)
        : shader_(shader), modification_(modification) {}
    virtual ~Translation() = default;

    Shader& shader() const { return shader_; }
    uint64_t modification() const { return modification_; }
    bool is_translated() const { return is_translated_; }
    // Translated without a fatal error.
    bool is_valid() const { return is_valid_; }
    const std::vector<TranslationError>& errors() const { return errors_; }
    const std::vector<uint8_t>& translated_binary() const { return translated_binary_; }
    std::string TranslatedBinaryText() const;
    const std::string& host_disassembly() const { return host_disassembly_; }
    void set_host_disassembly(std::string text) { host_disassembly_ = std::move(text); }

    // Writes a valid translation into `folder`; `tag` names the kind of output in the file names.
    ShaderDumpPaths Dump(const std::filesystem::path& folder, std::string_view tag) const;

   private:
    friend class ShaderTranslator;

    Shader& shader_;
    const uint64_t modification_;
    bool is_valid_ = false;
    bool is_translated_ = false;
    std::vector<TranslationError> errors_;
    std::vector<uint8_t> translated_binary_;
    std::string host_disassembly_;
  };

  static constexpr uint32_t kNoParamGen = UINT32_MAX;

  // `byte_swap` is for words as the guest holds them. The hash is only kept, never computed.
  Shader(ShaderKind type, uint64_t ucode_hash, std::span<const uint32_t> words, bool byte_swap);
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  virtual ~Shader() = default;

  ShaderKind type() const { return type_; }
  uint64_t ucode_hash() const { return ucode_hash_; }
  const std::vector<uint32_t>& ucode() const { return ucode_; }  // In host order.

  // Analyses the microcode once, and dumps it when the option dump_shaders names a folder. The
  // buffer is scratch space. False for microcode that is cut short; the caller logs
  // analysis_error(), and such a shader cannot be translated, but is dumped all the same.
  [[nodiscard]] bool AnalyzeUcode(string::StringBuffer& buffer);
  bool is_ucode_analyzed() const { return is_ucode_analyzed_; }
  const std::string& analysis_error() const { return analysis_error_; }
  const UcodeAnalysis& analysis() const { return analysis_; }
  const std::string& ucode_disassembly() const { return ucode_disassembly_; }

  // The interpolators that this pixel shader reads from the vertex shader, given the values of
  // SQ_PROGRAM_CNTL and SQ_CONTEXT_MISC. The register that receives the generated parameters
  // instead is reported in `param_gen`, or kNoParamGen.
  uint32_t PixelInterpolatorMask(uint32_t program_control, uint32_t context_misc,
                                 uint32_t& param_gen) const;

  // Never null. The translation is not yet translated when it is new.
  Translation* TranslationForModification(uint64_t modification, bool* created = nullptr);
  void DestroyTranslation(uint64_t modification);

  // Dumps are diagnostics: a file that cannot be written is skipped.
  ShaderDumpPaths DumpUcode(const std::filesystem::path& folder) const;

 protected:
  virtual std::unique_ptr<Translation> CreateTranslation(uint64_t modification);

 private:
  const ShaderKind type_;
  const uint64_t ucode_hash_;
  std::vector<uint32_t> ucode_;
  bool is_ucode_analyzed_ = false;
  std::string analysis_error_;
  UcodeAnalysis analysis_;
  std::string ucode_disassembly_;
  std::unordered_map<uint64_t, std::unique_ptr<Translation>> translations_;
};

}  // namespace qor::graphics
