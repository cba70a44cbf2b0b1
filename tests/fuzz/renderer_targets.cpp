// The renderer's readers: the pipeline storage and list, the game's shader archives, shader
// microcode, PM4 command buffers and the images that replace textures.

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/byte_reader.h"
#include "common/crc32.h"
#include "kestrane/src/capture/packets.h"
#include "kestrane/src/pipelines/game_shaders.h"
#include "kestrane/src/pipelines/pipeline_list.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/resources/textures/replacement_image.h"
#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_translator.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "standin/authoring/highway/archive_writer.h"
#include "standin/authoring/microcode/assembler.h"
#include "standin/authoring/pm4.h"
#include "standin/title/shader_sources.h"
#include "tests/fuzz/targets.h"
#include "tests/support/runtime/guest_machine.h"

namespace fuzz {
namespace {

using qor::graphics::ShaderKind;

// The default scene's shaders, as the guest holds them.
std::vector<std::pair<ShaderKind, std::vector<uint32_t>>> SampleShaders() {
  // Each source comes in two parts, joined with a newline so that the last line of one and the
  // first of the other stay separate lines of assembly. The order of kDefaultScene carries over to
  // the result: PipelineStorageSeeds numbers the shaders by it, and Pm4Seeds takes the first.
  std::vector<std::pair<ShaderKind, std::vector<uint32_t>>> shaders;
  for (const auto& source : sample::shader_sources::kDefaultScene) {
    const std::string text = std::string(source.parts[0]) + "\n" + std::string(source.parts[1]);
    shaders.emplace_back(source.pixel ? ShaderKind::kPixel : ShaderKind::kVertex,
                         authoring::AssembleGuestShader(text));
  }
  return shaders;
}

// Copies the words as they lie in memory, without swapping. Words that are already in the guest's
// order therefore give the guest's bytes, and words in the host's order must be swapped by the
// caller first, as Pm4Seeds does.
Bytes BytesOfWords(std::span<const uint32_t> words) {
  Bytes bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// The reverse of BytesOfWords. One to three bytes left over at the end are dropped, so 10 bytes
// give 2 words.
std::vector<uint32_t> WordsOf(std::span<const uint8_t> bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  // The data pointer of an empty vector may be null, which memcpy must not be given even for a
  // size of zero.
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// Pipeline storage ------------------------------------------------------------------------------

void RunPipelineStorage(std::span<const uint8_t> input) {
  kestrane::StoredRecords records;
  const auto length = kestrane::PipelineStorage::Parse(input, records);
  // Refusing the input is a valid outcome. The promises below are made for a file that was
  // accepted.
  if (!length) return;
  Expect(*length <= input.size(), "the parsed length lies inside the file");
  for (const auto& shader : records.shaders) Expect(IsInRange(shader), "a read shader is in range");
  for (const auto& translation : records.translations) {
    Expect(IsInRange(translation), "a read translation is in range");
  }
  for (const auto& pipeline : records.pipelines) {
    Expect(IsInRange(pipeline), "a read pipeline is in range");
  }
}

// Makes the seed with the storage's own writer, so it follows the format when that changes: a
// shader and a translation for each sample shader, then one pipeline.
std::vector<Bytes> PipelineStorageSeeds() {
  const platform::Path path = ScratchFolder() / "seed.pipelines";
  kestrane::PipelineStorage storage;
  kestrane::StoredRecords records;
  Expect(storage.Open(path, records), "the seed storage opens");
  // Hashes here are plain numbers counted up from 1, so the pipeline recorded after the loop can
  // name the first and the fourth shader as 1 and 4. The translation's last value is distinct as
  // well: 0x100 for hash 1, 0x200 for hash 2.
  uint64_t hash = 1;
  for (const auto& [kind, words] : SampleShaders()) {
    storage.RecordShader(kind, hash, words);
    storage.RecordTranslation(kind, hash, hash << 8);
    ++hash;
  }
  storage.RecordPipeline({.vertex_hash = 1, .pixel_hash = 4});
  // The storage is still open when its file is read on the next line, so what it has recorded must
  // be flushed first.
  storage.Flush();
  return {ReadWholeFile(path)};
}

// Pipeline list ---------------------------------------------------------------------------------

// The most words that a listed shader is made with here; the list itself may say anything.
constexpr uint32_t kLongestListedShader = 1 << 16;

// Compares title, shaders, translations and pipelines, each in order, so two lists with the same
// entries in another order differ.
bool SameList(const kestrane::PipelineList& a, const kestrane::PipelineList& b) {
  const auto same_translation = [](const auto& x, const auto& y) {
    return x.type == y.type && x.hash == y.hash && x.modification == y.modification;
  };
  // Compares the whole object representation, so a new field is covered without a change here. It
  // also means that any padding bytes would have to match.
  const auto same_pipeline = [](const auto& x, const auto& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
  };
  return a.title == b.title && a.shaders == b.shaders &&
         std::ranges::equal(a.translations, b.translations, same_translation) &&
         std::ranges::equal(a.pipelines, b.pipelines, same_pipeline);
}

void RunPipelineList(std::span<const uint8_t> input) {
  kestrane::PipelineList list;
  std::string error;
  // Read takes a path, so the input goes through a scratch file. A list that is refused ends the
  // run with nothing to check.
  if (!kestrane::PipelineList::Read(list, ScratchFile("list", input), error)) return;
  for (const kestrane::ListedShader& shader : list.shaders) {
    // The count comes straight from the file and could ask for almost 2^32 words, 16 GiB. The cap
    // keeps this at 65536 words, 256 KiB. A patch may therefore name an instruction past the end
    // of the vector, and ApplyPatch has to cope with that.
    std::vector<uint32_t> ucode(std::min(shader.dword_count, kLongestListedShader));
    for (const kestrane::ShaderPatch& patch : shader.patches) kestrane::ApplyPatch(patch, ucode);
  }
  // The second copy has a name of its own, so the input's file, "list", stays as it was read.
  const platform::Path again = ScratchFolder() / "list_again";
  kestrane::PipelineList read_again;
  // The order matters: the file is read back only after it was written, and a failure of either
  // step traps.
  Expect(list.Write(again) && kestrane::PipelineList::Read(read_again, again, error),
         "a list that was read can be written and read again");
  Expect(SameList(read_again, list), "a list reads back as it was written");
}

std::vector<Bytes> PipelineListSeeds() {
  kestrane::PipelineList list{.title = 0x48560001};
  // Each patch has as many values as its mask has bits set: 0b101 goes with 3 and 4, and 1u << 28
  // goes with 1. The translation and the pipeline below refer to this shader by its microcode
  // hash, 1.
  list.shaders.push_back({.type = ShaderKind::kVertex,
                          .dword_count = 12,
                          .ucode_hash = 1,
                          .program_hash = 2,
                          .patches = {{.kind = kestrane::PatchKind::kVertexFetch,
                                       .instruction = 1,
                                       .mask = 0b101,
                                       .values = {3, 4}},
                                      {.kind = kestrane::PatchKind::kAlu,
                                       .instruction = 3,
                                       .mask = 1u << 28,
                                       .values = {1}}}});
  list.translations.push_back({.type = ShaderKind::kVertex, .hash = 1, .modification = 7});
  list.pipelines.push_back({.vertex_hash = 1});
  const platform::Path path = ScratchFolder() / "seed.list";
  Expect(list.Write(path), "the seed list is written");
  return {ReadWholeFile(path)};
}

// Shader archive --------------------------------------------------------------------------------

void RunShaderArchive(std::span<const uint8_t> input) {
  // One object takes both scans, of the input as it stands and of what it decompresses to, so a
  // single input can reach the container parser by either way.
  kestrane::GameShaders shaders;
  (void)shaders.Scan(input);
  if (const auto decompressed = kestrane::DecompressChunks(input))
    (void)shaders.Scan(*decompressed);
  // Looks up each program by the type and size it was listed with, so that the search runs over
  // entries that came from the input.
  for (const kestrane::GameProgram& program : shaders.programs()) {
    const auto size = static_cast<uint32_t>(program.ucode.size());
    (void)shaders.Find(program.type, size, 0);
  }
}

// A container as the game's files hold one: marker, microcode offset and size, then the words.
Bytes ShaderContainer(ShaderKind kind, std::span<const uint32_t> guest_words) {
  // The two markers differ in their lowest bit, which is 1 for a vertex shader and 0 for a pixel
  // shader.
  constexpr uint32_t kVertexMarker = 0x102A0001, kPixelMarker = 0x102A0000;
  Bytes bytes(12);
  common::StoreBig(bytes.data(), kind == ShaderKind::kVertex ? kVertexMarker : kPixelMarker);
  // The offset counts from the start of the container. The words follow the three header fields
  // directly, so it equals the header's size, 12.
  common::StoreBig(bytes.data() + 4, uint32_t{12});
  // The size is in bytes, not words: 10 words are stored as 40.
  common::StoreBig(bytes.data() + 8, static_cast<uint32_t>(guest_words.size() * 4));
  // The header fields are stored big-endian by hand, but these words are already as the guest
  // holds them and are copied unchanged.
  const Bytes words = BytesOfWords(guest_words);
  bytes.insert(bytes.end(), words.begin(), words.end());
  return bytes;
}

std::vector<Bytes> ShaderArchiveSeeds() {
  Bytes containers;
  for (const auto& [kind, words] : SampleShaders()) {
    const Bytes container = ShaderContainer(kind, words);
    containers.insert(containers.end(), container.begin(), container.end());
  }
  // One seed for each way through RunShaderArchive: the chunked file has to be decompressed before
  // its containers show, and the bare containers are found by the direct scan.
  return {authoring::ChunkedFile(containers, 256), containers};
}

// Microcode: a kind byte and a 64-bit modification, then the words as the guest holds them -------

constexpr size_t kMicrocodeHeader = 9;

void RunMicrocode(std::span<const uint8_t> input) {
  // Built once and shared by the inputs of the process, so a translation must not depend on what
  // an earlier one left in the translator.
  static qor::graphics::SpirvShaderTranslator translator{qor::graphics::TranslatorFeatureSet(true)};
  // Reads bytes 1 to 8. This fails for an input of fewer than nine bytes, so the check also covers
  // input[0] and the subspan below. Exactly nine bytes pass and give a shader without words.
  const auto modification = common::ByteReader(input).Little<uint64_t>(1);
  if (!modification) return;
  // The lowest bit of the first byte chooses the kind and the other seven are ignored, so a
  // changed byte still gives a usable input.
  const ShaderKind kind = input[0] & 1 ? ShaderKind::kPixel : ShaderKind::kVertex;
  const std::vector<uint32_t> words = WordsOf(input.subspan(kMicrocodeHeader));
  qor::graphics::SpirvShader shader(kind, 0, words, /*byte_swap=*/true);
  qor::string::StringBuffer scratch;
  // Translation works from the result of the analysis, so a shader that fails it must not reach
  // the translator.
  if (!shader.AnalyzeUcode(scratch)) return;
  // The modification is the input's own 64-bit value, passed on unchecked so that odd combinations
  // get tried too.
  translator.TranslateAnalyzedShader(*shader.TranslationForModification(*modification));
}

std::vector<Bytes> MicrocodeSeeds() {
  std::vector<Bytes> seeds;
  for (const auto& [kind, words] : SampleShaders()) {
    // The header starts as zeros, so each seed has modification 0. Only the kind byte is then set:
    // 1 for a pixel shader, 0 for a vertex shader, as RunMicrocode reads it.
    Bytes seed(kMicrocodeHeader);
    seed[0] = kind == ShaderKind::kPixel;
    const Bytes ucode = BytesOfWords(words);
    seed.insert(seed.end(), ucode.begin(), ucode.end());
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

// PM4: an options byte, then the command buffer as the guest holds it ----------------------------

// The game's memory, as the runtime lays it out.
test::GuestMachine& Machine() {
  // Made on first use and kept until the process ends, so runs of other targets do not pay for it.
  // Its memory carries over from one input to the next, which is why RunPm4 clears what it wrote.
  static test::GuestMachine machine;
  return machine;
}

// A fixed address, so that packets in a seed can point back into their own command buffer.
constexpr uint32_t kCommandBuffer = qor::guest::kPhysicalWindow + 0x100000;

void RunPm4(std::span<const uint8_t> input) {
  // The first byte holds the options, so an empty input has neither options nor a buffer to take.
  if (input.empty()) return;
  const qor::GuestView guest = Machine().guest();
  const std::span<const uint8_t> buffer = input.subspan(1);
  std::memcpy(guest.Host(kCommandBuffer), buffer.data(), buffer.size());
  kestrane::Packets packets;
  // Bit 0 of the options byte skips constants and bit 1 copies microcode. A byte of 3 turns on
  // both, and the other bits are ignored.
  kestrane::ReadPackets(
      guest.base(), {kCommandBuffer, kCommandBuffer + static_cast<uint32_t>(buffer.size())},
      {.skip_constants = (input[0] & 1) != 0, .copy_microcode = (input[0] & 2) != 0}, packets);
  // Packets can point at memory beyond their own buffer. Without this, a short input could read
  // the rest of a longer one before it, and a failure would not repeat from its input alone.
  std::memset(guest.Host(kCommandBuffer), 0, buffer.size());
}

std::vector<Bytes> Pm4Seeds() {
  using authoring::ConstantOffset;
  using authoring::ConstantType;
  using authoring::Opcode;
  using authoring::Operation;
  using authoring::RegisterRun;
  constexpr uint32_t kRbColorMask = 0x2104, kDrawFromMemory = 0x00040006;
  // These words are already in the guest's byte order, unlike the packet words built below.
  const std::vector<uint32_t> shader = SampleShaders().front().second;
  // The packets that take an address point back at this same buffer, so they read memory that is
  // filled. The indirect buffer spans its first 3 words, the register run with its two values, so
  // following it ends there instead of nesting again. The immediate load comes last because its
  // microcode must follow it; its count is the shader's words plus the two before them.
  std::vector<uint32_t> words = {
      RegisterRun(kRbColorMask, 2),
      0xF,
      0,
      Operation(Opcode::kSetConstant, 3),
      ConstantOffset(ConstantType::kAlu, 4),
      1,
      2,
      Operation(Opcode::kLoadAluConstant, 3),
      kCommandBuffer,
      ConstantOffset(ConstantType::kAlu, 0),
      4,
      Operation(Opcode::kDrawIndx2, 3),
      kDrawFromMemory,
      kCommandBuffer,
      16,
      Operation(Opcode::kIndirectBuffer, 2),
      kCommandBuffer,
      3,
      Operation(Opcode::kImLoadImmediate, 2 + static_cast<uint32_t>(shader.size())),
      0,
      static_cast<uint32_t>(shader.size())};
  // Swaps the packet words to the guest's order. The microcode must be appended after this loop,
  // or it would be swapped a second time.
  for (uint32_t& word : words) word = common::ByteSwap(word);
  words.insert(words.end(), shader.begin(), shader.end());
  Bytes seed = {0};
  const Bytes packets = BytesOfWords(words);
  seed.insert(seed.end(), packets.begin(), packets.end());
  Bytes copying = seed;
  // The same packets with both option bits set, so the seeds cover skipping constants and copying
  // microcode from the start.
  copying[0] = 3;
  return {seed, copying};
}

// Replacement image: a byte that chooses the brightness, then the file
// ---------------------------------------------

constexpr uint8_t kAutomaticBrightnessByte = 0xFF;
// Bytes 0 to 254 spread over 0 to 1, so 127 gives 0.5 and 254 gives 1. The byte 255 is left free
// to stand for automatic brightness.
constexpr float kFullBrightnessByte = 254;
constexpr uint32_t kLargestSide = 16384;  // The reader's own limit.
// Larger pictures are left out: each takes seconds and gigabytes to decode.
constexpr int64_t kLargestPixelsDecoded = 2048 * 2048;

// Judges a picture by its header, without decoding it. A file whose header stb_image cannot read
// is not too large: it goes on to the reader, which has to refuse it.
bool TooLargeToDecode(std::span<const uint8_t> file) {
  int width = 0;
  int height = 0;
  if (file.size() > INT_MAX || !stbi_info_from_memory(file.data(), static_cast<int>(file.size()),
                                                      &width, &height, nullptr)) {
    return false;
  }
  // A BMP stores its height as a negative number when its rows run from the top down.
  height = std::abs(height);
  // A side over the reader's limit also gives false, so that the reader's own refusal gets tested.
  // A picture of 4096 x 1024 is exactly at the pixel limit and is decoded, 4096 x 1025 is left
  // out, and 20000 x 300 is passed on.
  return static_cast<uint32_t>(std::max(width, height)) <= kLargestSide &&
         int64_t{width} * height > kLargestPixelsDecoded;
}

void RunReplacementImage(std::span<const uint8_t> input) {
  if (input.empty() || TooLargeToDecode(input.subspan(1))) return;
  const float brightness = input[0] == kAutomaticBrightnessByte ? kestrane::kAutomaticBrightness
                                                                : input[0] / kFullBrightnessByte;
  const auto image = kestrane::DecodeImage(ScratchFile("image", input.subspan(1)), brightness);
  if (!image) return;
  Expect(image->width >= 1 && image->height >= 1 &&
             std::max(image->width, image->height) <= kLargestSide,
         "a decoded image has a size that a texture takes");
  Expect(image->brightness >= 0 && image->brightness <= 1, "an image is only ever darkened");
  uint32_t width = image->width;
  uint32_t height = image->height;
  // Follows the mip chain from the full size, halving each side and rounding down, but never below
  // 1. For 5 x 1 the levels are 5 x 1, 2 x 1 and 1 x 1, with 20, 8 and 4 bytes.
  for (const std::vector<uint8_t>& level : image->levels) {
    Expect(level.size() == size_t{4} * width * height, "each level has four bytes a texel");
    width = std::max(width / 2, 1u);
    height = std::max(height / 2, 1u);
  }
  // Without this check a chain that stops early would pass, since the loop looks only at levels
  // that exist. Four bytes are a single texel.
  Expect(!image->levels.empty() && image->levels.back().size() == 4, "the levels go down to 1 x 1");
}

// A PNG with an empty image chunk before its own, which stb_image reads by adding 0 to a null
// pointer (cmake/dependencies.cmake).
Bytes WithEmptyImageChunk(Bytes png) {
  constexpr std::string_view kImageChunk = "IDAT";
  constexpr size_t kLengthSize = 4;
  std::array<uint8_t, kLengthSize + 8> chunk{};  // Its length, 0, its type and its CRC.
  std::ranges::copy(kImageChunk, chunk.begin() + kLengthSize);
  // The CRC of a PNG chunk covers its type and data but not its length. This chunk has no data, so
  // the four letters are enough.
  common::StoreBig(&chunk[kLengthSize + 4], common::Crc32(common::AsBytes(kImageChunk)));
  // Finds the type of the first image chunk. The chunk itself starts four bytes earlier, at its
  // length, so the new one goes in there.
  const auto found = std::ranges::search(png, kImageChunk).begin();
  Expect(found != png.end(), "the seed picture has an image chunk");
  png.insert(found - kLengthSize, chunk.begin(), chunk.end());
  return png;
}

std::vector<Bytes> ReplacementImageSeeds() {
  constexpr int kWidth = 3;
  constexpr int kHeight = 2;
  // Six RGBA pixels, 24 bytes, with alpha values of 0, 128, 200 and 255.
  const Bytes pixels = {255, 0,   0,   255, 0,  255, 0,  128, 0,  0,  255, 0,
                        250, 250, 250, 255, 10, 10,  10, 255, 90, 60, 30,  200};
  // stb_image_write may hand over a file in several pieces, so each is added at the end. The
  // brightness byte that the seed already holds stays in front.
  const auto append = [](void* bytes, void* data, int size) {
    auto* seed = static_cast<Bytes*>(bytes);
    seed->insert(seed->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // No JPEG: stb's writer of them shifts into the sign bit, which UBSan stops at.
  std::vector<Bytes> seeds = {
      {kAutomaticBrightnessByte}, {static_cast<uint8_t>(kFullBrightnessByte)}, {127}};
  // A stride of 0 means rows without gaps. The three formats go with automatic, full and half
  // brightness.
  stbi_write_png_to_func(append, &seeds[0], kWidth, kHeight, 4, pixels.data(), 0);
  stbi_write_bmp_to_func(append, &seeds[1], kWidth, kHeight, 4, pixels.data());
  stbi_write_tga_to_func(append, &seeds[2], kWidth, kHeight, 4, pixels.data());
  // Takes a copy of the finished PNG seed, so this must come after the PNG was written.
  seeds.push_back(WithEmptyImageChunk(seeds[0]));
  return seeds;
}

}  // namespace

// A const at namespace scope is private to its source file by default. The extern declarations in
// targets.h make these visible to the table in targets.cpp.
const Target kPipelineStorageTarget = {"pipeline_storage", RunPipelineStorage,
                                       PipelineStorageSeeds};
const Target kPipelineListTarget = {"pipeline_list", RunPipelineList, PipelineListSeeds};
const Target kShaderArchiveTarget = {"shader_archive", RunShaderArchive, ShaderArchiveSeeds};
const Target kMicrocodeTarget = {"microcode", RunMicrocode, MicrocodeSeeds};
const Target kPm4Target = {"pm4", RunPm4, Pm4Seeds};
const Target kReplacementImageTarget = {"replacement_image", RunReplacementImage,
                                        ReplacementImageSeeds};

}  // namespace fuzz
