/*
 * Entering an apartment succeeds at once here, and leaving does nothing.
 */
#include "platform/com_apartment.h"

namespace platform {

ComApartment::ComApartment() : entered_(true) {}

ComApartment::~ComApartment() = default;

}  // namespace platform
