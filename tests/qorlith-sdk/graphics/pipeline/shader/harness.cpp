/*
 * Runs translated guest shaders on a Vulkan device and hands back the pixels. A GuestDraw holds
 * sources, constants, textures and system state; Draw translates both shaders, builds descriptor
 * sets from that state, records the pass and its downloads in a HostJob, runs it and copies the
 * results out. Guest memory and EDRAM are in one Storage that outlives the draws, so what a draw
 * or a test stores there is still present for the next. The setters just change state, and must
 * therefore be called before the draw they are meant for.
 */
#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tests/qorlith-sdk/graphics/pipeline/shader/translate.h"
#include "tests/qorlith-sdk/graphics/pipeline/shader/vulkan_host.h"

namespace qor::graphics::test {
namespace {

constexpr uint32_t kStorageRange = 128u << 20;
constexpr size_t kEdramBytes = 10u << 20;
constexpr uint32_t kIdentitySwizzles = xenos::kSwizzleIdentity * 0x1001;

struct Storage {
  HostJob owner;
  HostBuffer memory = owner.MakeBuffer(xenos::kPhysicalMemorySize);
  HostBuffer edram = owner.MakeBuffer(kEdramBytes);
};

Storage& SharedStorage() {
  static Storage* const storage = new Storage;  // Lives as long as the device.
  return *storage;
}

template <typename T>
std::span<T> ViewAs(const HostBuffer& buffer) {
  return {reinterpret_cast<T*>(buffer.bytes.data()), buffer.bytes.size() / sizeof(T)};
}

// The software device has no interlock. It is not missed while a draw covers each pixel once.
std::vector<uint32_t> WithoutInterlock(std::span<const uint32_t> module) {
  constexpr size_t kHeaderWords = 5;
  std::vector<uint32_t> kept(module.begin(), module.begin() + kHeaderWords);
  for (module = module.subspan(kHeaderWords); !module.empty();) {
    // The high half of an instruction's first word is its length in words, itself included, which
    // is what carries the walk to the next one.
    const auto words = module.first(module[0] >> spv::WordCountShift);
    module = module.subspan(words.size());
    const uint32_t opcode = words[0] & spv::OpCodeMask;
    // The instructions and their declarations must go together: a module that still declared the
    // capability would need a feature the device lacks.
    const bool is_interlock = opcode == spv::OpBeginInvocationInterlockEXT ||
                              opcode == spv::OpEndInvocationInterlockEXT ||
                              (opcode == spv::OpCapability &&
                               words[1] == spv::CapabilityFragmentShaderSampleInterlockEXT) ||
                              (opcode == spv::OpExecutionMode &&
                               words[2] == spv::ExecutionModeSampleInterlockOrderedEXT) ||
                              (opcode == spv::OpExtension &&
                               std::strstr(reinterpret_cast<const char*>(&words[1]), "interlock"));
    if (!is_interlock) kept.insert(kept.end(), words.begin(), words.end());
  }
  return kept;
}

// The analysed shader is kept along with the words, since the descriptor sets are built later from
// its constant bitmap and binding lists.
struct HostShader {
  HostShader(const GuestDraw& draw, ShaderKind kind, ShaderModification modification)
      : shader(Analyze(kind, kind == kVertex ? draw.vertex_source : draw.pixel_source)) {
    const auto& translation = Translate(*shader, modification, draw.features, draw.options);
    if (!translation.is_valid()) throw std::runtime_error("the translation failed");
    words = WithoutInterlock(translation.Words());
  }

  std::unique_ptr<SpirvShader> shader;
  std::vector<uint32_t> words;
};

template <typename T>
Descriptor Uniform(HostJob& job, std::span<const T> contents) {
  return {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
          {{job.MakeBuffer(std::as_bytes(contents)).buffer, 0, VK_WHOLE_SIZE}}};
}

// Packs the constants the shader reads in ascending order, as the bitmap marks them: with bits 3
// and 200 set, c3 goes to slot 0 and c200 to slot 1. Bit 200 is bit 8 of the bitmap word at index
// 3.
Descriptor FloatConstants(HostJob& job, const Shader& shader, std::vector<Float4> constants) {
  constants.resize(kStageFloatConstantCount);
  std::vector<Float4> packed;
  for (uint32_t i = 0; i < kStageFloatConstantCount; ++i) {
    if (shader.analysis().constants.float_bitmap[i / 64] >> (i % 64) & 1) {
      packed.push_back(constants[i]);
    }
  }
  // A Vulkan buffer cannot have zero size, so a shader without constants gets one dummy.
  if (packed.empty()) packed.emplace_back();
  return Uniform<Float4>(job, packed);
}

// Each texel spells out its own position: x = 2, y = 1 in level 1 at scale 1 holds {2, 1, 0, 2}.
// Signed bindings get the negated values, which shows which of the two was sampled. A volume
// halves in depth from level to level, while the number of array layers stays the same.
std::vector<Float4> Texels(const GuestTexture& texture, uint32_t level, bool is_signed) {
  const float scale = is_signed ? -texture.scale : texture.scale;
  const auto shrink = [&](uint32_t size) { return std::max(size >> level, 1u); };
  const bool is_volume = texture.dimension == TextureDimension::k3D;
  std::vector<Float4> texels;
  for (uint32_t z = 0; z < (is_volume ? shrink(texture.depth) : texture.depth); ++z) {
    for (uint32_t y = 0; y < shrink(texture.height); ++y) {
      for (uint32_t x = 0; x < shrink(texture.width); ++x) {
        texels.push_back({x * scale, y * scale, z * scale, (level + 1) * scale});
      }
    }
  }
  return texels;
}

// A texture of another dimension than the binding is replaced by one scaled with the value of
// kUntouched, so that a sample taken from the wrong image stands out.
Descriptor Image(HostJob& job, const GuestDraw& draw, SpirvTextureBinding binding) {
  GuestTexture texture = draw.textures.at(binding.fetch_constant);
  if (texture.dimension == TextureDimension::k1D) texture.dimension = TextureDimension::k2D;
  // A 3D fetch binds both a stack and a volume, and must sample only the right one.
  if (texture.dimension != binding.dimension)
    texture = {.dimension = binding.dimension, .scale = kUntouched[0]};

  ImageShape shape{.type = VK_IMAGE_VIEW_TYPE_2D_ARRAY,
                   .extent = {texture.width, texture.height, 1},
                   .layers = texture.depth,
                   .levels = texture.levels,
                   .usage = VK_IMAGE_USAGE_SAMPLED_BIT};
  if (texture.dimension == TextureDimension::kCube) shape.type = VK_IMAGE_VIEW_TYPE_CUBE;
  // Slices of a volume are depth, not layers: with a texture depth of 3, the swap turns extent 1
  // and 3 layers into extent 3 and 1 layer.
  if (texture.dimension == TextureDimension::k3D) {
    shape.type = VK_IMAGE_VIEW_TYPE_3D;
    std::swap(shape.extent.depth, shape.layers);
  }
  const HostImage image = job.MakeImage(shape);
  for (uint32_t level = 0; level < texture.levels; ++level) {
    const std::vector<Float4> texels = Texels(texture, level, binding.is_signed);
    job.Upload(image, level, std::as_bytes(std::span(texels)));
  }
  return {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, {}, {{}, image.view, VK_IMAGE_LAYOUT_GENERAL}};
}

std::vector<Descriptor> TextureSet(HostJob& job, const GuestDraw& draw, const SpirvShader& shader) {
  std::vector<Descriptor> set;
  for (const uint32_t word : shader.texture_binding_words()) {
    set.push_back(Image(job, draw, SpirvTextureBinding::Unpack(word)));
  }
  for (const uint32_t word : shader.sampler_binding_words()) {
    const bool is_linear = SpirvSamplerBinding::Unpack(word).mag_filter == TextureFilter::kLinear;
    const VkSampler sampler = job.MakeSampler(is_linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
    set.push_back({VK_DESCRIPTOR_TYPE_SAMPLER, {}, {sampler}});
  }
  return set;
}

// The sets and bindings are spelled out here, so that a change to the translator's shows.
DescriptorSets Bindings(HostJob& job, const GuestDraw& draw, const SpirvShader& vertex,
                        const SpirvShader& pixel) {
  Descriptor memory{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER};
  // Guest memory can exceed what one storage buffer binding may cover, so it is split into equal
  // shares, listed as the elements of a single descriptor.
  const uint32_t share =
      xenos::kPhysicalMemorySize / SharedMemoryBindingCount(draw.features.max_storage_buffer_range);
  for (uint32_t offset = 0; offset < xenos::kPhysicalMemorySize; offset += share) {
    memory.buffers.push_back({SharedStorage().memory.buffer, offset, kStorageRange});
  }
  const Descriptor edram{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                         {{SharedStorage().edram.buffer, 0, VK_WHOLE_SIZE}}};
  return {
      {memory, edram},
      {Uniform(job, std::span(&draw.system, 1)), FloatConstants(job, vertex, draw.vertex_constants),
       FloatConstants(job, pixel, draw.pixel_constants), Uniform(job, std::span(&draw.flow, 1)),
       Uniform(job, std::span(&draw.fetch, 1))},
      TextureSet(job, draw, vertex),
      TextureSet(job, draw, pixel),
  };
}

// Sizes are stored less one, so a size of 0 would wrap. A 2D texture of 4 by 2 gives 3 | 1 << 13 =
// 0x2003, while a volume has y at bit 11 and z at bit 22.
uint32_t SizeWord(const GuestTexture& texture) {
  const uint32_t x = texture.width - 1, y = texture.height - 1, z = texture.depth - 1;
  if (texture.dimension == TextureDimension::k1D) return x;
  return texture.dimension == TextureDimension::k3D ? x | y << 11 | z << 22 : x | y << 13 | z << 26;
}

}  // namespace

// Bits are compared first, which lets infinities match even under a tolerance, where their
// difference would be NaN. With no tolerance 0 and -0.0f are unequal, and NaNs match whatever
// their payload.
testing::AssertionResult Matches(const Float4& actual, const Float4& expected, float tolerance) {
  const auto same = [&](float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b)) || (tolerance > 0 && std::abs(a - b) <= tolerance);
  };
  if (std::ranges::equal(actual, expected, same)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << testing::PrintToString(actual) << " is not " << testing::PrintToString(expected);
}

std::span<uint32_t> GuestMemory() {
  return ViewAs<uint32_t>(SharedStorage().memory);
}

std::span<uint32_t> Edram() {
  return ViewAs<uint32_t>(SharedStorage().edram);
}

GuestDraw::GuestDraw() : vertex_constants(kStageFloatConstantCount) {
  // Bit 0 of the corner is u and bit 1 is v, so corner 1 is at (1, -1) with the texture
  // coordinates (1, 0). Positions go to constants 0 to 3 and coordinates to 8 to 11.
  for (uint32_t corner = 0; corner < 4; ++corner) {
    const float u = corner & 1, v = corner >> 1;
    vertex_constants[corner] = {2 * u - 1, 2 * v - 1, 0, 1};
    vertex_constants[8 + corner] = {u, v, 0, 1};
  }
  features.max_storage_buffer_range = kStorageRange;
  features.denorm_flush_to_zero_float32 = false;
  features.image_view_format_swizzle = false;

  system.flags = SystemFlag::kPositionWAsWritten | SystemFlag::kAlphaTestFunction;
  system.line_loop_closing_index = UINT32_MAX;
  system.vertex_index_max = UINT32_MAX;
  system.ndc_scale = {1, 1, 1};
  system.color_exp_bias = Splat(1);
  system.texture_swizzles.fill(kIdentitySwizzles);
}

// A fetch constant is six words, so number 1 has its size in word 8 and its dimension in word 11.
void GuestDraw::SetTexture(uint32_t fetch_constant, const GuestTexture& texture) {
  textures[fetch_constant] = texture;
  fetch.fetch_constants[fetch_constant * 6 + 2] = SizeWord(texture);
  fetch.fetch_constants[fetch_constant * 6 + 5] = static_cast<uint32_t>(texture.dimension) << 9;
}

// Vertex slots are two words of the same array, so slot 3 overlaps texture constant 1. The type
// shares the low bits of the address word, which the address must leave clear.
void GuestDraw::SetVertexBuffer(uint32_t slot, uint32_t byte_address, xenos::Endian endian) {
  constexpr auto kType = static_cast<uint32_t>(xenos::FetchConstantType::kVertex);
  constexpr uint32_t kSomeSize = 0x100;
  fetch.fetch_constants[slot * 2] = byte_address | kType;
  fetch.fetch_constants[slot * 2 + 1] = kSomeSize | static_cast<uint32_t>(endian);
}

void GuestDraw::SetAlphaTest(xenos::CompareFunction function, float reference) {
  // The old function is cleared first, as the constructor sets the whole field and OR alone could
  // not take bits away.
  system.flags &= ~SystemFlag::kAlphaTestFunction;
  system.flags |= static_cast<uint32_t>(function) << SystemFlag::kAlphaTestFunctionShift;
  system.alpha_test_reference = reference;
}

void GuestDraw::SetDepth(float z) {
  for (uint32_t corner = 0; corner < 4; ++corner) vertex_constants[corner][2] = z;
}

Picture GuestDraw::Draw() const {
  const HostShader vertex_shader(*this, kVertex, vertex.Pack());
  const HostShader pixel_shader(*this, kPixel, pixel.Pack());
  const VkSampleCountFlagBits samples =
      four_samples ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;
  HostJob job;
  ImageShape color_shape{.extent = {width, height, 1},
                         .usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT};
  // Made while the shape still has one sample; the next line changes the shape for the
  // multisampled target.
  const HostImage resolved = job.MakeImage(color_shape);
  color_shape.samples = samples;
  const RasterPass pass{
      .vertex_shader = vertex_shader.words,
      .pixel_shader = pixel_shader.words,
      .color = four_samples ? job.MakeImage(color_shape) : resolved,
      .depth = job.MakeImage({.format = VK_FORMAT_D32_SFLOAT,
                              .extent = color_shape.extent,
                              .samples = samples,
                              .usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT}),
      .samples = samples,
      .sample_mask = host_sample_mask,
      .strip_vertex_count = strip_vertex_count,
  };
  job.Draw(pass, Bindings(job, *this, *vertex_shader.shader, *pixel_shader.shader), kUntouched[0]);
  if (four_samples) job.Resolve(pass.color, resolved);
  // The views are taken before Run but must not be read until it has finished, and the result
  // copies them because the memory belongs to the job, which ends with this method.
  const auto colors = ViewAs<Float4>(job.Download(resolved, sizeof(Float4)));
  // Depth of a four-sample draw is not read back and comes out empty.
  const auto depths =
      ViewAs<float>(four_samples ? HostBuffer() : job.Download(pass.depth, sizeof(float)));
  job.Run();
  return {width, {colors.begin(), colors.end()}, {depths.begin(), depths.end()}};
}

void GuestDraw::Dispatch(uint32_t invocations) const {
  const VertexModification compute{.host_vertex_kind = HostVertexKind::kExportCompute};
  const HostShader shader(*this, kVertex, compute.Pack());
  HostJob job;
  // Bindings wants a pixel shader too; an empty one brings a dummy constant and no textures.
  job.Dispatch(shader.words, Bindings(job, *this, *shader.shader, *Analyze(kPixel, "")),
               invocations);
  job.Run();
}

}  // namespace qor::graphics::test
