// The options of the shader and pipeline caches. Each cache reads them when it is initialized.
#pragma once

#include "qor/cvar.h"

namespace kestrane::cvars {

QOR_DECLARE_FLAG(bool, kestrane_specialize);
QOR_DECLARE_FLAG(bool, kestrane_binding_cache);
QOR_DECLARE_FLAG(bool, kestrane_resource_signature);

}  // namespace kestrane::cvars
