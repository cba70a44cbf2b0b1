/*
 * Builds the list of peers from two sources, rich presence read through the backend and
 * announcements kept in heard_peers_, and sends it to the game when it differs from the last one.
 * Poll decides when to scan; a presence change or a new announcement only moves the next scan
 * forward. The scan also drives our own announcements, so friends hear from us only as often as
 * scans run.
 */
#include "steam_helper/peers.h"

#include "common/strings.h"

namespace qor::system::online::steam_helper {
namespace {

using namespace std::chrono_literals;

constexpr Time kScanEvery = 2s;
constexpr Time kGatherPresenceChangesFor = 250ms;
constexpr Time kRequestPresenceEvery = 15s;
constexpr Time kAnnounceEvery = 5s;
// With a scan every 2 s, an announcement due after 5 s goes out about every 6 s, so a peer may
// miss two in a row and stay listed.
constexpr Time kForgetSilentPeerAfter = 16s;

// 0 unless it is 1 to 16 hexadecimal digits.
uint64_t ParseXuid(std::string_view text) {
  // 16 digits of 4 bits fill the 64 bits of the result.
  constexpr size_t kMostDigits = 16;
  return text.size() > kMostDigits ? 0 : common::ParseInteger<uint64_t>(text, 16).value_or(0);
}

}  // namespace

void Peers::Poll(Time now) {
  // Either deadline starts a scan, and with no early one asked for, Time::max() never comes due.
  // An early scan at 1.25 s moves the regular one to 3.25 s.
  if (now < next_scan_at_ && now < scan_at_.value_or(Time::max())) return;
  next_scan_at_ = now + kScanEvery;
  scan_at_.reset();
  ScanPeers(/*force=*/false, now);
}

void Peers::ScanPeers(bool force, Time now) {
  PeerList found;
  for (const FriendInApp& user : backend_.FriendsInApp()) AddFromPresence(user, now, found);
  AddHeardPeers(now, found);
  // Both maps are ordered by Steam id, so the order in which Steam lists friends does not count as
  // a change.
  if (!force && found == peers_) return;

  peers_ = std::move(found);
  Writer entries;
  for (const auto& [user, peer] : peers_)
    entries.Put(user, peer.xuid, peer.name, peer.persona, peer.lobby);
  link_.Send(RelayMessageType::kPeers, static_cast<uint16_t>(peers_.size()), entries.bytes());
}

void Peers::AddFromPresence(const FriendInApp& user, Time now, PeerList& found) {
  const auto presence = [&](const char* key) {
    return backend_.FriendRichPresence(user.steam_id, key);
  };
  const std::string title = presence(kTitleKey);
  if (title.empty()) {
    // A new entry starts at time zero, so the first request goes out at once and later ones at
    // least 15 s apart.
    if (Time& retry_at = presence_retry_at_[user.steam_id]; retry_at <= now) {
      retry_at = now + kRequestPresenceEvery;
      backend_.RequestFriendRichPresence(user.steam_id);
    }
    return AnnounceTo(user.steam_id, now);
  }
  if (title != game_.TitleText()) return;

  AnnounceTo(user.steam_id, now);
  if (const uint64_t xuid = ParseXuid(presence(kXuidKey))) {
    found[user.steam_id] = {user.steam_id, xuid, presence(kNameKey), user.persona,
                            user.lobby ? user.lobby : LobbyInConnectText(presence(kConnectKey))};
  }
}

void Peers::AddHeardPeers(Time now, PeerList& found) {
  for (auto entry = heard_peers_.begin(); entry != heard_peers_.end();) {
    const auto& [user, heard] = *entry;
    if (now < heard.expires_at) {
      AnnounceTo(user, now);
      found.try_emplace(user, heard.info);  // What presence says wins.
      ++entry;
    } else {
      link_.SendLog(LogLevel::kInformation,
                    fmt::format("Steam user {} no longer heard from", user));
      entry = heard_peers_.erase(entry);
    }
  }
}

void Peers::AnnounceTo(uint64_t user, Time now) {
  AnnounceState& last = announce_state_[user];
  // A change of lobby, also to or from 0, is announced without waiting for the interval.
  if (now < last.next_at && last.lobby == lobby_.id()) return;
  last = {now + kAnnounceEvery, lobby_.id()};

  Writer message;
  message.Put(HelperMessageKind::kAnnounce, game_.title, game_.xuid, lobby_.id(), game_.name,
              backend_.PersonaName());
  backend_.SendTo(user, kRelayChannel, message.bytes(), /*reliable=*/true);
}

void Peers::OnPresenceChanged(Time now) {
  // The first change fixes the deadline: changes at 0, 100 and 200 ms lead to one scan at 250 ms,
  // and a steady stream cannot put it off.
  if (!scan_at_) scan_at_ = now + kGatherPresenceChangesFor;
}

void Peers::OnAnnounce(uint64_t sender, Reader message, Time now) {
  uint32_t title;
  PeerInfo info = {.steam_id = sender};
  if (!backend_.IsFriend(sender) ||
      !message.Take(title, info.xuid, info.lobby, info.name, info.persona) ||
      title != game_.title || info.xuid == 0) {
    return;
  }

  const auto [entry, is_new] = heard_peers_.try_emplace(sender);
  if (is_new) {
    link_.SendLog(LogLevel::kInformation,
                  fmt::format("Steam user {} (\"{}\") is in this game", sender, info.persona));
  }
  // Must come before the entry is overwritten. A new entry is still empty and so differs too; the
  // scan then runs at the next Peers::Poll.
  if (entry->second.info != info) scan_at_ = now;
  entry->second = {std::move(info), now + kForgetSilentPeerAfter};
}

}  // namespace qor::system::online::steam_helper
