// Three texture formats can be written by the GPU, but no known game does so.

#pragma once

#include <string_view>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/report_request.h"
#include "qorlith-sdk/src/graphics/texture_format.h"

namespace qor::graphics::draw_util {

inline void WarnIfUntestedFormat(std::string_view operation, xenos::TextureFormat format) {
  using enum xenos::TextureFormat;
  if (format != k_8_A && format != k_8_B && format != k_8_8_8_8_A) return;
  QOR_GPU_LOG_WARN("{} to format {}, which is untested - treating like {}. {}", operation,
                   GuestFormatInfo::Get(format).name,
                   GuestFormatInfo::Get(format == k_8_8_8_8_A ? k_8_8_8_8 : k_8).name,
                   kReportRequest);
}

}  // namespace qor::graphics::draw_util
