// A guest function table that is off in any way is refused before the runtime takes it, with the
// guest address where it goes wrong.
#include "qorlith-sdk/src/ui/function_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

// The tests never call these functions. They only need three distinct pointers, so that a row can
// hold the override, another body, or the override under a wrong address.
void First(PPCContext&, uint8_t*) {}
void Second(PPCContext&, uint8_t*) {}
void Override(PPCContext&, uint8_t*) {}

// The code runs from 0x820E0000 up to, but not including, 0x820E1000. Instructions are 4 bytes
// long, so the last valid address is 0x820E0FFC, the one that the messages below give.
constexpr uint32_t kCodeBase = 0x820E0000;
constexpr uint32_t kCodeSize = 0x1000;
constexpr uint32_t kReplaced = 0x820E0100;
constexpr ReplacedFunction kOverride = {kReplaced, Override, "HalvornTestOverride"};

// Checks the rows against the one override. The image gets a bare pointer without a count, so each
// list must bring its own {} as the end.
std::optional<std::string> FaultOf(const std::vector<GuestFunctionEntry>& rows) {
  PPCImageInfo image = {
      .code_base = kCodeBase, .code_size = kCodeSize, .function_table = rows.data()};
  return FunctionTableFault(image, std::span(&kOverride, 1));
}

TEST(FunctionTableTest, TakesAnAscendingTableThatNamesEachOverrideOnce) {
  EXPECT_EQ(FaultOf({{kCodeBase, First}, {kReplaced, Override}, {0x820E0FFC, Second}, {}}),
            std::nullopt);
  // The first row of zeros ends it; what follows is not read.
  EXPECT_EQ(FaultOf({{kReplaced, Override}, {}, {kReplaced, Override}, {1, nullptr}}),
            std::nullopt);
}

// Each message is compared whole, so the addresses in it are checked too. 820E1000 follows a good
// row, so its message adds the hint about the missing row of zeros; 820E0002 is the first row and
// gets no such hint.
TEST(FunctionTableTest, NamesTheAddressWhereItIsOff) {
  const struct {
    const char* what;
    std::vector<GuestFunctionEntry> rows;
    const char* fault;
  } cases[] = {
      {"an address twice",
       {{kCodeBase, First}, {kCodeBase, Second}, {kReplaced, Override}, {}},
       "The guest function table lists 820E0000 twice"},
      {"out of order",
       {{kReplaced, Override}, {0x820E0010, First}, {}},
       "The guest function table lists 820E0010 after 820E0100: its rows must be in ascending "
       "order of address"},
      {"an address without a function",
       {{kCodeBase, First}, {0x820E0040, nullptr}, {kReplaced, Override}, {}},
       "The guest function table's row of 820E0040 names no function, so the runtime would take "
       "it for the end of the table"},
      {"past the end of a table without its row of zeros",
       {{kReplaced, Override}, {0x3F800000, First}, {}},
       "The guest function table lists 3F800000, which is no instruction of the image's code "
       "(820E0000 to 820E0FFC), after 820E0100: it may lack its row of zeros"},
      {"an address that is no instruction",
       {{0x820E0002, First}, {kReplaced, Override}, {}},
       "The guest function table lists 820E0002, which is no instruction of the image's code "
       "(820E0000 to 820E0FFC)"},
      {"an address past the code",
       {{kReplaced, Override}, {kCodeBase + kCodeSize, First}, {}},
       "The guest function table lists 820E1000, which is no instruction of the image's code "
       "(820E0000 to 820E0FFC), after 820E0100: it may lack its row of zeros"},
      {"an override missing",
       {{kCodeBase, First}, {}},
       "The guest function table does not name HalvornTestOverride under 820E0100"},
      {"the translated body in the override's place",
       {{kCodeBase, First}, {kReplaced, Second}, {}},
       "The guest function table does not name HalvornTestOverride under 820E0100"},
      {"an override twice",
       {{kCodeBase, Override}, {kReplaced, Override}, {}},
       "The guest function table names HalvornTestOverride under 820E0000, and it replaces "
       "820E0100"},
  };
  // A table accepted by mistake yields nullopt, which equals no message, so the case fails and
  // prints its label.
  for (const auto& [what, rows, fault] : cases) EXPECT_EQ(FaultOf(rows), fault) << what;
}

TEST(FunctionTableTest, TakesAnImageWithoutOneOnlyWhenNothingReplacesAGuestFunction) {
  // With no overrides there is nothing that a table has to name, so an empty image passes. One
  // override turns the same image into the fault given for a table that omits it.
  EXPECT_EQ(FunctionTableFault({}, {}), std::nullopt);
  EXPECT_EQ(FunctionTableFault({}, std::span(&kOverride, 1)),
            "The guest function table does not name HalvornTestOverride under 820E0100");
}

}  // namespace
}  // namespace qor
