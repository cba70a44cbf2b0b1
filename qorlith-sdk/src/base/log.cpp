/*
 * Registers each log category once, on first use from any thread, and then returns the same id.
 */
#include "qorlith-sdk/src/base/log.h"

namespace qor {

LogCategoryId CoreLogCategory() {
  static const LogCategoryId id = RegisterLogCategory("core");
  return id;
}

LogCategoryId GpuLogCategory() {
  static const LogCategoryId id = RegisterLogCategory("gpu");
  return id;
}

}  // namespace qor
