#include "kestrane/src/vendor_upscalers/dlss_provider.h"

namespace kestrane::dlss {
namespace {

// No DLSS library comes with the game, so no GPU has a variant here.
class ProductProvider final : public Provider {
 public:
  std::vector<Variant> EnumerateVariants() override { return {}; }
  Size SourceSize(const VariantId&, Size, OptimizationType) override { return {}; }
  std::unique_ptr<SuperResolution> CreateSuperResolution(const SuperResolutionDesc&) override {
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<Provider> CreateDlssProvider(gpu::Device&, bool) {
  return std::make_unique<ProductProvider>();
}

}  // namespace kestrane::dlss
