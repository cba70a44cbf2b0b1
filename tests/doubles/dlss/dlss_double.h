// A DLSS provider for tests. It offers the variants a test gives it, an input size for each
// quality from a table of ratios, and super resolutions that "upscale" by copying the nearest texel
// of the colour into the output. What it is asked is kept in a Log that the test holds.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "kestrane/src/vendor_upscalers/dlss_provider.h"

namespace test {

class DlssDouble final : public kestrane::dlss::Provider {
 public:
  struct Log {
    std::vector<kestrane::dlss::SuperResolutionDesc> created;
    std::vector<kestrane::dlss::Evaluation> evaluations;
    bool fail_evaluations = false;  // Execute reports a failure and leaves the output alone.
  };

  // One temporal variant named "DLSS" that can do DLAA.
  static std::vector<kestrane::dlss::Variant> OneVariant();

  explicit DlssDouble(std::shared_ptr<Log> log,
                      std::vector<kestrane::dlss::Variant> variants = OneVariant())
      : log_(std::move(log)), variants_(std::move(variants)) {}

  // Output size divided by this, for optimisation types 0 to 4; 0 gives no input size.
  std::array<float, 5> ratios = {1.0f, 1.5f, 1.7f, 2.0f, 3.0f};

  std::vector<kestrane::dlss::Variant> EnumerateVariants() override { return variants_; }
  kestrane::dlss::Size SourceSize(const kestrane::dlss::VariantId& variant,
                                  kestrane::dlss::Size output,
                                  kestrane::dlss::OptimizationType optimization) override;
  std::unique_ptr<kestrane::dlss::SuperResolution> CreateSuperResolution(
      const kestrane::dlss::SuperResolutionDesc& desc) override;

 private:
  std::shared_ptr<Log> log_;
  std::vector<kestrane::dlss::Variant> variants_;
};

}  // namespace test
