/*
 * Works out once a frame which of three screens the game has up, by looking their keys up in the
 * game's own element tables in guest memory. The result drives two things: the title screen's
 * press window and the offer to quit. Both are withheld while a pop-up is present.
 */
#include "src/hooks/quit_prompt.h"

#include <optional>

#include "qorlith-sdk/src/base/log.h"
#include "qor/ui/prompts.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/players.h"

namespace {

constexpr uint32_t kElementManagerPointer = 0x82AAFAF8;
constexpr uint32_t kManagerTables[] = {8, 12};

// A table is a hash table of 2^bits entries, each the head of a chain.
constexpr uint32_t kTableBits = 0;
constexpr uint32_t kTableEntries = 4;
// Keeps the shift in FindInTable below 32 bits, where it would be undefined, and turns away a
// table whose size makes no sense.
constexpr uint32_t kMostBits = 24;
constexpr uint32_t kEntryKey = 0;
constexpr uint32_t kEntryElement = 4;
constexpr uint32_t kEntryNext = 8;
constexpr uint32_t kEntrySize = 12;
// Ends the search if a chain loops back on itself.
constexpr int kLongestChain = 4096;

constexpr uint32_t kTitleScreenKey = 0xA9869543;
constexpr uint32_t kMainMenuKey = 0xA7988D2C;
constexpr uint32_t kPopupKey = 0x5F4DC94F;

struct Screens {
  bool title;
  bool main_menu;
  bool popup;

  bool operator==(const Screens&) const = default;
};

std::optional<Screens> logged_screens;

uint32_t FindInTable(qor::GuestView guest, uint32_t table, uint32_t key) {
  if (table == 0) return 0;
  const auto bits = guest.Read<uint32_t>(table + kTableBits);
  const auto entries = guest.Read<uint32_t>(table + kTableEntries);
  if (bits > kMostBits || entries == 0) return 0;

  // The low bits of the key pick the entry: with 3 bits, a key ending in 0x43 gives index 3, at 36
  // bytes in. Chain heads lie in the table itself, so no pointer is read to reach the first one.
  uint32_t entry = entries + kEntrySize * (key & ((1u << bits) - 1));
  for (int links = 0; entry != 0 && links < kLongestChain; ++links) {
    if (guest.Read<uint32_t>(entry + kEntryKey) == key)
      return guest.Read<uint32_t>(entry + kEntryElement);
    entry = guest.Read<uint32_t>(entry + kEntryNext);
  }
  return 0;
}

}  // namespace

uint32_t halvorn::FindScreenElement(qor::GuestView guest, uint32_t key) {
  const auto manager = guest.Read<uint32_t>(kElementManagerPointer);
  if (manager == 0) return 0;
  for (const uint32_t field : kManagerTables) {
    // An element of 0 counts as not found, so the search goes on to the next table.
    if (const uint32_t element = FindInTable(guest, guest.Read<uint32_t>(manager + field), key)) {
      return element;
    }
  }
  return 0;
}

void HalvornQuitPromptHook() {
  const auto guest = qor::GuestView::Current();
  if (!guest) return;
  const auto shows = [&](uint32_t key) { return halvorn::FindScreenElement(*guest, key) != 0; };
  const Screens screens = {shows(kTitleScreenKey), shows(kMainMenuKey), shows(kPopupKey)};
  // An empty optional differs from any Screens, so the first call logs too; later ones log only
  // changes.
  if (screens != logged_screens) {
    logged_screens = screens;
    QOR_LOG_DEBUG("[quit_prompt] title {} main menu {} popup {}", screens.title, screens.main_menu,
                  screens.popup);
  }
  // Called with false as well, which is what closes the press window once the title screen goes or
  // a pop-up opens.
  halvorn::SetTitleScreen(screens.title && !screens.popup);
  if ((screens.title || screens.main_menu) && !screens.popup) qor::ui::OfferQuitPrompt();
}
