#include "launcher/pages/features.h"

#include "launcher/app/app.h"

namespace launcher {

// A feature comes after those that its constructor uses.
void AddFeatures([[maybe_unused]] App& app) {}

}  // namespace launcher
