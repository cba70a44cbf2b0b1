// The closing sentence of log lines about guest behaviour that no known game relies on.

#pragma once

#include <string_view>

namespace qor::graphics {

inline constexpr std::string_view kReportRequest = "Report the game to the developers!";

}  // namespace qor::graphics
