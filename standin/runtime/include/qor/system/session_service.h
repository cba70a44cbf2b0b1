// Invitations to online sessions, as far as the application takes part in them. Every function may
// be called from any thread.
#pragma once

#include <functional>
#include <string>

#include "qor/export.h"

namespace qor::system::online {

class QOR_API SessionService {
 public:
  using Answer = std::function<void(bool accepted)>;
  using InvitePrompt = std::function<void(const std::string& inviter, Answer answer)>;

  static void SetInvitePrompt(InvitePrompt prompt);
  // Invitations are put to the player only while the gate returns true.
  static void SetDefaultInviteGate(std::function<bool()> gate);
};

}  // namespace qor::system::online
