#pragma once

#include "qorlith-sdk/src/base/flags.h"

namespace test {

// A flag that is registered only while this lives.
template <typename T>
struct LocalFlag {
  LocalFlag(const char* name, T initial)
      : value(initial), registrar(qor::cvar::DescribeFlag(name, value, "Test", "")) {}

  T value;
  qor::cvar::FlagRegistrar registrar;
};

}  // namespace test
