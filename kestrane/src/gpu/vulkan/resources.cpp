/*
 * Makes Vulkan images, image views and samplers from the renderer's own descriptions, and refuses
 * those that the device cannot take. A texture's description is turned into an image description,
 * checked against the format's features and the device's limits, and only then handed to the
 * allocator. Views are made on demand: a request is first completed and checked, then looked up
 * among the views the texture already holds, and made if it is new. The table of usages is shared
 * by image creation and by the format query, so the two agree on what a usage means.
 */
#include "kestrane/src/gpu/vulkan/resources.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>

#include "kestrane/src/gpu/format.h"
#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {
namespace {

constexpr uint32_t kCubeFaces = 6;

struct UsageRow {
  Usage usage;
  VkImageUsageFlags image_usage;
  VkFormatFeatureFlags feature;
};
// Read in both directions: DescribeImage turns usages into image flags, and QueryFormatSupport
// turns format features into usages. A usage without a row here would neither reach the image nor
// be reported as supported.
constexpr UsageRow kUsages[] = {
    {Usage::kSampled, VK_IMAGE_USAGE_SAMPLED_BIT, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT},
    {Usage::kColorTarget, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
     VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT},
    {Usage::kDepthTarget, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
     VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT},
    {Usage::kStorage, VK_IMAGE_USAGE_STORAGE_BIT, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT},
};

// Fields that are not named stay zero, which in Vulkan means optimal tiling, an undefined first
// layout and exclusive sharing. QueryFormatSupport reads the features of optimal tiling to match.
// The sample count is cast directly because Vulkan's flag for n samples has the value n: 4 samples
// give VK_SAMPLE_COUNT_4_BIT.
VkImageCreateInfo DescribeImage(const TextureDesc& desc) {
  const Extent extent = MipExtent(desc, 0);
  VkImageCreateInfo image = {
      .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
      .imageType = desc.type == TextureType::k3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D,
      .format = ToVulkan(desc.format),
      .extent = {extent.width, extent.height, extent.depth},
      .mipLevels = desc.mip_levels,
      .arrayLayers = desc.layers(),
      .samples = static_cast<VkSampleCountFlagBits>(desc.samples),
      .usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT};
  if (desc.type == TextureType::kCube) image.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  // A view may have another format than its image only with this flag, and a kSigned view has one.
  if (desc.signed_format != Format::kUnknown) image.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  for (const UsageRow& row : kUsages) {
    if (Has(desc.usage, row.usage)) image.usage |= row.image_usage;
  }
  return image;
}

// Descriptions come from the guest, and a driver need not survive one that it cannot make.
bool CanCreate(const Core& core, const TextureDesc& desc, const VkImageCreateInfo& image) {
  const auto [width, height, depth] = image.extent;
  // The tests for zero come before the driver is asked. The longest side bounds the levels: 256x64
  // gives bit_width(256) = 9, for 256 down to 1, so a tenth level is refused.
  if (image.format == VK_FORMAT_UNDEFINED || !desc.width || !desc.height || !desc.depth_or_layers ||
      !desc.mip_levels || desc.mip_levels > std::bit_width(std::max({width, height, depth})) ||
      !Has(QueryFormatSupport(core, desc.format).usage, desc.usage)) {
    return false;
  }
  // Exactly six layers, so an array of cubes is refused too.
  if (desc.type == TextureType::kCube && (width != height || desc.layers() != kCubeFaces)) {
    return false;
  }
  VkImageFormatProperties most;
  // A format may have every feature and still not allow this mix of type, usage and flags, so the
  // driver is asked about the whole combination. Its answer also bounds the size, the layers and
  // the sample count.
  return vkGetPhysicalDeviceImageFormatProperties(core.physical_device, image.format,
                                                  image.imageType, image.tiling, image.usage,
                                                  image.flags, &most) == VK_SUCCESS &&
         width <= most.maxExtent.width && height <= most.maxExtent.height &&
         depth <= most.maxExtent.depth && image.arrayLayers <= most.maxArrayLayers &&
         (image.samples & most.sampleCounts);
}

// Decides from the texture's description alone whether a kind of view makes sense. kSigned depends
// on the same signed_format that made DescribeImage set the mutable flag, so the two conditions
// must change together.
bool AllowsKind(const TextureDesc& desc, ViewKind kind) {
  const bool sampled = Has(desc.usage, Usage::kSampled);
  switch (kind) {
    case ViewKind::kSampled:
      return sampled;
    case ViewKind::kSigned:
      return sampled && desc.signed_format != Format::kUnknown;
    case ViewKind::kStencil:
      return sampled && Describe(desc.format).has_stencil;
    case ViewKind::kTarget:
      return Has(desc.usage, Usage::kColorTarget) || Has(desc.usage, Usage::kDepthTarget);
    case ViewKind::kStorage:
      return Has(desc.usage, Usage::kStorage);
  }
  return false;
}

// A shader reads either depth or stencil through one view, so views other than targets lose the
// stencil aspect unless they are kStencil. A target keeps both, since depth and stencil are
// attached together.
VkImageAspectFlags ViewAspects(Format format, ViewKind kind) {
  if (kind == ViewKind::kStencil) return VK_IMAGE_ASPECT_STENCIL_BIT;
  const VkImageAspectFlags all = AspectsOf(format);
  return kind == ViewKind::kTarget ? all : all & ~VK_IMAGE_ASPECT_STENCIL_BIT;
}

}  // namespace

FormatSupport QueryFormatSupport(const Core& core, Format format) {
  const std::vector<Format>& missing = core.loader->options.capabilities.missing_formats;
  const bool is_compressed = Describe(format).block_size > 1;
  // A format can be withheld by the loader's options even if the device has it. Block-compressed
  // formats also need the device's BC feature. Either way the result has no usage, and the driver
  // is not asked.
  if (std::ranges::count(missing, format) || (is_compressed && !core.info.features.bc_textures)) {
    return {};
  }
  VkFormatProperties properties;
  vkGetPhysicalDeviceFormatProperties(core.physical_device, ToVulkan(format), &properties);
  const VkFormatFeatureFlags features = properties.optimalTilingFeatures;

  FormatSupport support;
  support.blendable = features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
  for (const UsageRow& row : kUsages) {
    if (features & row.feature) support.usage = support.usage | row.usage;
  }
  return support;
}

// Gives null, with an error reported, when the description or the allocation fails. On success the
// new texture owns the image and its allocation, and its destructor gives them up.
Ref<VulkanTexture> VulkanTexture::Create(const CorePtr& core, const TextureDesc& desc) {
  const VkImageCreateInfo create = DescribeImage(desc);
  if (!CanCreate(*core, desc, create)) {
    core->Error(fmt::format("the device cannot make '{}' ({}x{}x{}, {})", desc.name, desc.width,
                            desc.height, desc.depth_or_layers, Describe(desc.format).name),
                "CreateTexture");
    return nullptr;
  }
  const VmaAllocationCreateInfo allocate = {.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE};
  VkImage image;
  VmaAllocation allocation;
  if (!core->Check(
          vmaCreateImage(core->allocator, &create, &allocate, &image, &allocation, nullptr),
          "vmaCreateImage")) {
    return nullptr;
  }
  return new VulkanTexture(core, desc, image, allocation);
}

VulkanTexture::~VulkanTexture() {
  // Views go before the image they refer to. A swap chain's image has its views retired here as
  // well, though the image itself is left alone.
  for (const auto& view : views_) core_->Retire(core_->vk.vkDestroyImageView, view->handle);
  if (!allocation_) return;
  // The closure may run after this object is gone, so it holds copies of the handles and not this.
  core_->Retire([allocator = core_->allocator, image = image, allocation = allocation_] {
    vmaDestroyImage(allocator, image, allocation);
  });
}

// Fills in the defaults; nothing for a view that this texture cannot have.
std::optional<ViewDesc> VulkanTexture::Complete(ViewDesc view) const {
  const TextureDesc& own = desc();
  if (!AllowsKind(own, view.kind) || view.first_layer >= own.layers() ||
      view.first_mip >= own.mip_levels) {
    return std::nullopt;
  }
  const bool is_target = view.kind == ViewKind::kTarget;
  // A target is 2D whatever was asked for, and other views take the texture's type by default. The
  // counts are then cut to what is left: 6 layers asked from layer 4 of a 6-layer array become 2,
  // and a 2D view has 1. The test above keeps these subtractions from wrapping.
  view.type = is_target ? TextureType::k2D : view.type.value_or(own.type);
  view.layers =
      std::min(view.type == TextureType::k2D ? 1 : view.layers, own.layers() - view.first_layer);
  view.mips = std::min(is_target || view.kind == ViewKind::kStorage ? 1 : view.mips,
                       own.mip_levels - view.first_mip);

  // As a target was just made 2D, this also refuses a target view of a 3D texture.
  if ((view.type == TextureType::k3D) != (own.type == TextureType::k3D)) return std::nullopt;
  if (view.type == TextureType::kCube &&
      (own.type != TextureType::kCube || view.layers != kCubeFaces)) {
    return std::nullopt;
  }
  return view;
}

// Equal requests get the same object, so callers may compare views by pointer, as the clears do
// with bound targets. The comparison works on completed descriptions, so a request that relies on
// defaults finds the view made by one that spelled them out.
TextureView* VulkanTexture::View(const ViewDesc& wanted) {
  const std::optional<ViewDesc> view = Complete(wanted);
  if (!view) return nullptr;
  // Held through the creation as well, so that two threads asking for the same view cannot both
  // make it.
  const std::lock_guard lock(mutex_);
  for (const auto& made : views_) {
    if (made->desc() == *view) return made.get();
  }

  // Indexed by the value of TextureType, so the order here must follow that enumeration.
  constexpr VkImageViewType kTypes[] = {VK_IMAGE_VIEW_TYPE_2D, VK_IMAGE_VIEW_TYPE_2D_ARRAY,
                                        VK_IMAGE_VIEW_TYPE_3D, VK_IMAGE_VIEW_TYPE_CUBE};
  // The signed format need not allow the texture's other uses.
  const bool is_signed = view->kind == ViewKind::kSigned;
  const VkImageViewUsageCreateInfo only_sampled = {
      .sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO, .usage = VK_IMAGE_USAGE_SAMPLED_BIT};
  const VkImageViewCreateInfo create = {
      .sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
      .pNext = is_signed ? &only_sampled : nullptr,
      .image = image,
      .viewType = kTypes[static_cast<size_t>(*view->type)],
      .format = ToVulkan(is_signed ? desc().signed_format : format()),
      .subresourceRange = {ViewAspects(format(), view->kind), view->first_mip, view->mips,
                           view->first_layer, view->layers}};
  VkImageView handle;
  if (!core_->Check(core_->vk.vkCreateImageView(core_->device, &create, nullptr, &handle),
                    "vkCreateImageView")) {
    return nullptr;
  }
  // The vector holds pointers to the views, so those handed out earlier stay valid when it grows.
  return views_.emplace_back(std::make_unique<VulkanView>(*this, *view, handle)).get();
}

Ref<VulkanSampler> VulkanSampler::Create(const CorePtr& core, const SamplerDesc& desc) {
  // Filters and address modes are in Vulkan's order.
  const uint32_t anisotropy = std::min(desc.max_anisotropy, core->info.limits.max_anisotropy);
  const float most_bias = core->limits.maxSamplerLodBias;
  // Values beyond the device's limits are cut instead of refused. An anisotropy of 1 or less turns
  // the feature off. Vulkan wants maxLod to be no less than minLod, so a range of 4 to 2 becomes 4
  // to 4.
  const VkSamplerCreateInfo create = {
      .sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
      .magFilter = static_cast<VkFilter>(desc.mag_filter),
      .minFilter = static_cast<VkFilter>(desc.min_filter),
      .mipmapMode = static_cast<VkSamplerMipmapMode>(desc.mip_filter),
      .addressModeU = static_cast<VkSamplerAddressMode>(desc.address_u),
      .addressModeV = static_cast<VkSamplerAddressMode>(desc.address_v),
      .addressModeW = static_cast<VkSamplerAddressMode>(desc.address_w),
      .mipLodBias = std::clamp(desc.lod_bias, -most_bias, most_bias),
      .anisotropyEnable = anisotropy > 1,
      .maxAnisotropy = static_cast<float>(anisotropy),
      .minLod = desc.min_lod,
      .maxLod = std::max(desc.min_lod, desc.max_lod),
      .borderColor = desc.border == BorderColor::kOpaqueWhite
                         ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE
                         : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK};
  VkSampler handle;
  if (!core->Check(core->vk.vkCreateSampler(core->device, &create, nullptr, &handle),
                   "vkCreateSampler")) {
    return nullptr;
  }
  return new VulkanSampler(core, desc, handle);
}

}  // namespace kestrane::gpu::vulkan
