#pragma once

namespace platform {

// Keeps the constructing thread in a single-threaded COM apartment while it lives. POSIX has no
// such thing, and always succeeds.
class ComApartment {
 public:
  ComApartment();
  ComApartment(const ComApartment&) = delete;
  ~ComApartment();

  explicit operator bool() const { return entered_; }

 private:
  bool entered_;
};

}  // namespace platform
