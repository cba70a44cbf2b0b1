/*
 * Reads the guest's gamma ramp from the graphics system, keeps it in a small integer texture and
 * draws pictures through it with the blitter's gamma pass. Both entry points end in Apply, which
 * calls Update first, so a ramp written between two pictures takes effect on the second. The
 * texture is uploaded only when the contents differ from those in ramp_. graphics_system_ doubles
 * as the on switch: Initialize sets it last, once the texture exists, so the entry points need
 * test nothing else about the set-up.
 */
#include "kestrane/src/post/display_gamma.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <utility>

#include "qor/graphics/graphics_system.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using Ramp = DisplayGamma::Ramp;

// Row 0 is the table; the other three are the red, green and blue segments.
constexpr uint32_t kRampWidth = 256;
constexpr uint32_t kRampRows = 4;
using RampImage = std::array<std::array<uint32_t, kRampWidth>, kRampRows>;

constexpr uint32_t kLargestInput = 255;
constexpr uint32_t kLargestOutput = 1023;

// Transposes the segments: pwl[5][2], the blue word of segment 5, goes to row 3, column 5. There
// are 128 segments, so columns 128 to 255 of the lower three rows stay zero.
RampImage ToImage(const Ramp& ramp) {
  RampImage image = {ramp.table};
  for (size_t segment = 0; segment < ramp.pwl.size(); ++segment) {
    for (size_t channel = 0; channel < ramp.pwl[segment].size(); ++channel) {
      image[1 + channel][segment] = ramp.pwl[segment][channel];
    }
  }
  return image;
}

uint32_t TableRed(const Ramp& ramp, uint32_t input) {
  constexpr uint32_t kRedShift = 20;
  return ramp.table[input] >> kRedShift & kLargestOutput;
}

// Evaluates the ramp on the CPU, for the log. Input 128 becomes 514 of 1023, which is segment 64
// with remainder 2; a base of 32768 and a delta of 512 then give 32768 + 2 * 512 / 8 = 32896, and
// 32896 / 65472 of 1023 is 514 again.
uint32_t PiecewiseRed(const Ramp& ramp, uint32_t input) {
  constexpr uint32_t kSegmentLength = 8;
  constexpr double kFullScale = kLargestOutput << 6;
  const uint32_t value = (input * kLargestOutput + kLargestInput / 2) / kLargestInput;
  const uint32_t segment = ramp.pwl[value / kSegmentLength][0];
  const double base = segment & 0xFFFF, delta = segment >> 16;
  // delta is a double, so the division by 8 keeps its fraction. A 16-bit base can exceed the full
  // scale of 65472, hence the limit of 1.0 below.
  const double level = (base + value % kSegmentLength * delta / kSegmentLength) / kFullScale;
  return static_cast<uint32_t>(std::min(level, 1.0) * kLargestOutput + 0.5);
}

void LogRamp(const Ramp& ramp) {
  std::string table, piecewise;
  for (const uint32_t input : {0, 32, 64, 128, 192, 255}) {
    table += fmt::format(" {}", TableRed(ramp, input));
    piecewise += fmt::format(" {}", PiecewiseRed(ramp, input));
  }
  QOR_LOG_INFO(
      "[kestrane] display gamma ramp {} (version {}); red at 0, 32, 64, 128, 192, 255 of 255, out "
      "of 1023: table{}, piecewise linear{}",
      ramp.version != 0 ? "written by the guest" : "at its default", ramp.version, table,
      piecewise);
}

// The graphics system's query takes a record of its own declaration with Ramp's layout; whatever
// it calls that record, only the bytes cross.
template <typename Reported>
bool QueryRamp(qor::system::IGraphicsSystem& graphics_system,
               bool (qor::system::IGraphicsSystem::*query)(Reported*), Ramp& ramp) {
  static_assert(sizeof(Reported) == sizeof(Ramp));
  Reported reported;
  if (!(graphics_system.*query)(&reported)) return false;
  ramp = std::bit_cast<Ramp>(reported);
  return true;
}

bool QueryRamp(qor::system::IGraphicsSystem& graphics_system, Ramp& ramp) {
  return QueryRamp(graphics_system, &qor::system::IGraphicsSystem::GetGammaRamp, ramp);
}

}  // namespace

bool DisplayGamma::Initialize(gpu::Device& device, qor::system::IGraphicsSystem* graphics_system) {
  device_ = &device;
  // Only a probe: the ramp read here is dropped and ramp_ stays empty, so the first successful
  // Update uploads whatever the version is.
  if (Ramp ramp; !graphics_system || !QueryRamp(*graphics_system, ramp)) {
    QOR_LOG_WARN(
        "[kestrane] the graphics system does not report the display gamma ramp (SDK patch 0004 "
        "missing): presenting without it");
    return false;
  }
  ramp_texture_ = device.CreateTexture({.name = "Kestrane display gamma ramp",
                                        .format = gpu::Format::kR32Uint,
                                        .width = kRampWidth,
                                        .height = kRampRows});
  if (ramp_texture_) graphics_system_ = graphics_system;
  return graphics_system_ != nullptr;
}

gpu::TextureView* DisplayGamma::ApplyToTexture(gpu::Context& context, Blitter& blitter,
                                               const Picture& picture) {
  if (!graphics_system_ || !picture.view) return nullptr;
  const uint32_t width = picture.view->width(), height = picture.view->height();
  // A change of size replaces output_, and with it the view handed out before. After a failed
  // creation output_ is null, so the next call tries again.
  if (!output_ || output_->width() != width || output_->height() != height) {
    output_ = device_->CreateTexture({.name = "Kestrane front buffer after the gamma ramp",
                                      .format = gpu::Format::kRgba16Float,
                                      .width = width,
                                      .height = height,
                                      .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget});
  }
  const bool drawn =
      output_ && Apply(context, blitter, picture, output_->TargetView(), /*round_to_half=*/false);
  return drawn ? output_->SampledView() : nullptr;
}

bool DisplayGamma::ApplyToTarget(gpu::Context& context, Blitter& blitter, const Picture& picture,
                                 gpu::TextureView* target) {
  // Rounded as the 16-bit floats of the other way round it, so that both give the same picture.
  return graphics_system_ && picture.view &&
         Apply(context, blitter, picture, target, /*round_to_half=*/true);
}

bool DisplayGamma::Apply(gpu::Context& context, Blitter& blitter, const Picture& picture,
                         gpu::TextureView* target, bool round_to_half) {
  Update(context);
  // ramp_ is empty only until a query first succeeds. If a later query fails, the last ramp stays
  // in use.
  if (!ramp_) return false;
  Blitter::Options options = RampOptions(picture);
  options.round_to_half = round_to_half;
  const gpu::Rect whole = {0, 0, static_cast<int32_t>(picture.view->width()),
                           static_cast<int32_t>(picture.view->height())};
  return blitter.Blit(context, picture.view, Blitter::Kind::kGamma, whole, target, whole, options);
}

void DisplayGamma::Update(gpu::Context& context) {
  Ramp ramp;
  if (!QueryRamp(*graphics_system_, ramp)) return;
  if (ramp_ && ramp.version == ramp_->version) return;
  // Must be compared before ramp_ is overwritten. A new version with the same contents is still
  // stored, so that the next call can return at the version check, but the upload and the log line
  // are skipped.
  const bool unchanged = ramp_ && ramp.table == ramp_->table && ramp.pwl == ramp_->pwl;
  ramp_ = ramp;
  if (unchanged) return;

  context.UpdateTexture(*ramp_texture_, {}, ToImage(ramp).data());
  LogRamp(ramp);
}

Blitter::Options DisplayGamma::RampOptions(const Picture& picture) {
  const bool piecewise = picture.format == GuestFormat::k_2_10_10_10 ||
                         picture.format == GuestFormat::k_2_10_10_10_AS_16_16_16_16;
  // logged_format_ starts empty, which differs from every format, so the first picture is logged;
  // after that only a change of format is.
  if (std::exchange(logged_format_, picture.format) != picture.format) {
    QOR_LOG_INFO("[kestrane] front buffer format {} ({}x{}): presented through the {}",
                 static_cast<uint32_t>(picture.format), picture.view->width(),
                 picture.view->height(),
                 piecewise ? "piecewise linear gamma ramp" : "256-entry gamma table");
  }
  return {.swizzle = picture.swizzle,
          .ramp = ramp_texture_->SampledView(),
          .ramp_kind = piecewise ? Blitter::RampKind::kPiecewiseLinear : Blitter::RampKind::kTable};
}

}  // namespace kestrane
