/*
 * Keeps one invitation prompt and one optional gate for the whole process behind a mutex, and
 * passes an invitation to the prompt if the gate agrees.
 */
#include "qor/system/session_service.h"

#include <mutex>

#include "standin/runtime/system/invitations.h"

namespace qor::system::online {
namespace {

std::mutex service_mutex;
SessionService::InvitePrompt invite_prompt;
std::function<bool()> invite_gate;

}  // namespace

void SessionService::SetInvitePrompt(InvitePrompt prompt) {
  const std::lock_guard lock(service_mutex);
  invite_prompt = std::move(prompt);
}

void SessionService::SetDefaultInviteGate(std::function<bool()> gate) {
  const std::lock_guard lock(service_mutex);
  invite_gate = std::move(gate);
}

bool OfferInvitation(const std::string& inviter, SessionService::Answer answer) {
  std::unique_lock lock(service_mutex);
  // The gate runs under the lock, so it must not call the setters here. No gate means yes.
  if (!invite_prompt || (invite_gate && !invite_gate())) return false;
  // Copied so that the prompt runs unlocked and may itself replace the prompt or gate.
  const SessionService::InvitePrompt prompt = invite_prompt;
  lock.unlock();
  prompt(inviter, std::move(answer));
  return true;
}

}  // namespace qor::system::online
