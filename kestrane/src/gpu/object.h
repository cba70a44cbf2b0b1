// The counted base of everything a gpu::Device makes, and Ref, the pointer that counts.
//
// Counts are thread-safe. An object dies with its last Ref, on whichever thread drops it; the
// Vulkan handles behind it are destroyed later, once the GPU has finished the work recorded so far.
// An object may outlive its device.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kestrane::gpu {

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  void AddRef() const { owner_->count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const;

  // 1 tells the holder of a Ref that nothing else keeps the object alive.
  uint32_t ref_count() const { return owner_->count_.load(std::memory_order_acquire); }

 protected:
  Object() : owner_(this) {}
  // For a member of `owner` that shares its count, as a view does with its texture.
  explicit Object(const Object* owner) : owner_(owner) {}
  virtual ~Object() = default;

 private:
  const Object* const owner_;
  mutable std::atomic<uint32_t> count_{0};
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Any pointer to a live object can be turned into a Ref.
  Ref(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <std::derived_from<T> U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}
  ~Ref() {
    if (object_) object_->Release();
  }

  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Ref&) const = default;

 private:
  T* object_ = nullptr;
};

}  // namespace kestrane::gpu
