// How the runtime puts an invitation to the player: through the prompt and the gate that the
// program gave SessionService. Any thread may call it.
#pragma once

#include <string>

#include "qor/system/session_service.h"

namespace qor::system::online {

// False, and `answer` is never called, when the gate is shut or there is no prompt.
bool OfferInvitation(const std::string& inviter, SessionService::Answer answer);

}  // namespace qor::system::online
