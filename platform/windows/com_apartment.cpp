/*
 * Keeps the thread in a single-threaded COM apartment, and balances only an entry that succeeded,
 * S_FALSE included.
 */
#include "platform/com_apartment.h"

#include <objbase.h>

namespace platform {

ComApartment::ComApartment()
    : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
  if (entered_) CoUninitialize();
}

}  // namespace platform
