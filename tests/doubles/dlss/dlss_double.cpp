/*
 * Scales on the CPU: an evaluation reads the colour texture back, picks the nearest source texel
 * for each output texel and uploads the result. The provider and the super resolutions it creates
 * share one Log, so a test sees their requests in the order made and can switch evaluations to
 * failing at any time, even for objects that already exist.
 */
#include "tests/doubles/dlss/dlss_double.h"

#include <algorithm>
#include <cstring>

#include "kestrane/src/gpu/format.h"

namespace test {
namespace {

using namespace kestrane;

class NearestTexel final : public dlss::SuperResolution {
 public:
  explicit NearestTexel(std::shared_ptr<DlssDouble::Log> log) : log_(std::move(log)) {}

  bool Execute(gpu::Context& context, const dlss::Evaluation& evaluation) override {
    // Recorded ahead of the checks, so that evaluations which are then refused appear in the log
    // too.
    log_->evaluations.push_back(evaluation);
    if (log_->fail_evaluations || !evaluation.color || !evaluation.output) return false;
    gpu::Texture& color = evaluation.color->texture();
    gpu::Texture& output = evaluation.output->texture();
    // Texels move as raw bytes without conversion, so the two formats may differ but their texels
    // must be equally large.
    const size_t texel = gpu::Describe(color.format()).block_bytes;
    if (texel != gpu::Describe(output.format()).block_bytes) return false;

    const std::vector<uint8_t> source = context.ReadTexture(color);
    std::vector<uint8_t> scaled(size_t{output.width()} * output.height() * texel);
    for (uint32_t y = 0; y < output.height(); ++y) {
      for (uint32_t x = 0; x < output.width(); ++x) {
        // Multiplying before dividing keeps the fraction: from 2 texels to 3, x = 0, 1, 2 reads 0,
        // 0, 1. The indices take the rows to be packed without padding, and size_t keeps the
        // products from overflowing 32 bits.
        const size_t from = (size_t{y} * color.height() / output.height()) * color.width() +
                            size_t{x} * color.width() / output.width();
        std::memcpy(&scaled[(size_t{y} * output.width() + x) * texel], &source[from * texel],
                    texel);
      }
    }
    context.UpdateTexture(output, {}, scaled.data());
    return true;
  }

 private:
  std::shared_ptr<DlssDouble::Log> log_;
};

}  // namespace

std::vector<dlss::Variant> DlssDouble::OneVariant() {
  return {{.name = "DLSS",
           .id = {0xD1, 0x55},
           .type = dlss::VariantType::kTemporal,
           .capabilities = dlss::kNativeResolution}};
}

dlss::Size DlssDouble::SourceSize(const dlss::VariantId&, dlss::Size output,
                                  dlss::OptimizationType optimization) {
  // Types beyond the table use its last ratio. With the default ratios, type 3 turns an output of
  // 3840x2160 into 1920x1080.
  const float ratio = ratios[std::min<size_t>(optimization, ratios.size() - 1)];
  if (ratio <= 0) return {};
  return {static_cast<uint32_t>(output.width / ratio),
          static_cast<uint32_t>(output.height / ratio)};
}

std::unique_ptr<dlss::SuperResolution> DlssDouble::CreateSuperResolution(
    const dlss::SuperResolutionDesc& desc) {
  log_->created.push_back(desc);
  return std::make_unique<NearestTexel>(log_);
}

}  // namespace test
