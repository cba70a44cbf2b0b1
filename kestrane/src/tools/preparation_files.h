// The two files through which pipeline preparation reports to the launcher: the progress file,
// one line replaced whole at each change, and the stamp that says for which programs, pipeline
// list and driver the pipelines were prepared. docs/pipelines.md has both formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace kestrane {

// "<stage> <current> <total>[ <message>]\n" under a temporary name, then renamed over `path`.
// Nothing happens for an empty path; a failure leaves the previous line.
void WriteProgress(const platform::Path& path, std::string_view stage, uint64_t current,
                   uint64_t total, std::string_view message = {});

// The stamp's text: the program, the SDK's libraries beside it, the pipeline list if there is one,
// and the driver.
std::string PreparationStamp(const platform::Path& executable, const platform::Path& pipeline_list,
                             std::string_view driver_text);

// Whether a file of the executable's folder is one of the SDK's libraries, by its name.
bool IsSdkLibraryName(std::string_view utf8_name);

}  // namespace kestrane
