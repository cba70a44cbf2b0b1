/*
 * Drops one reference; the last drop deletes the count's owner, which may not be this object.
 */
#include "kestrane/src/gpu/object.h"

namespace kestrane::gpu {

void Object::Release() const {
  if (owner_->count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete owner_;
}

}  // namespace kestrane::gpu
