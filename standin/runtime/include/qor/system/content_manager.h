// The title's downloadable content under the user data folder. The kernel state owns the manager.
#pragma once

#include <cstdint>
#include <filesystem>

#include "qor/export.h"

namespace qor::system {
class KernelState;
}

namespace qor::system::xam {

class QOR_API ContentManager {
 public:
  explicit ContentManager(const KernelState& kernel) : kernel_(kernel) {}

  // Extracts an STFS package into a folder named after its file, replacing an earlier installation
  // of that name. A failure leaves the installed content as it was.
  [[nodiscard]] uint32_t InstallContent(const std::filesystem::path& package);

  // Opens each package of the launcher's list and logs it. The sample title reads none of them.
  void MountPackages();

 private:
  const KernelState& kernel_;
};

}  // namespace qor::system::xam
