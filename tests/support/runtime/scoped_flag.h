#pragma once

#include <stdexcept>
#include <string>

#include "qor/cvar.h"

namespace test {

// Sets a flag by name, and puts its value back at the end of the scope.
class ScopedFlag {
 public:
  ScopedFlag(const std::string& name, const std::string& value)
      : name_(name), previous_(qor::cvar::GetFlagByName(name)) {
    if (!qor::cvar::SetFlagByName(name, value)) {
      throw std::invalid_argument("no flag " + name + " that takes '" + value + "'");
    }
  }
  ScopedFlag(const ScopedFlag&) = delete;
  ~ScopedFlag() { qor::cvar::SetFlagByName(name_, previous_); }

 private:
  std::string name_;
  std::string previous_;
};

}  // namespace test
