/*
 * Inserts 5000 keys into a KeyTable, then looks them all up again to check that growing neither
 * lost a key nor mixed up the values.
 */
#include "kestrane/src/pipelines/key_table.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(KeyTable, EveryKeyKeepsItsValueAsTheTableGrows) {
  constexpr int32_t kKeys = 5000;
  KeyTable<int32_t> table;
  for (const bool first_pass : {true, false}) {
    for (int32_t i = 0; i < kKeys; ++i) {
      const auto [value, is_new] = table.FindOrInsert({.depth_bias = i});
      ASSERT_EQ(is_new, first_pass);
      // value refers into the table, so this assignment is what stores it.
      if (is_new) value = i;
      ASSERT_EQ(value, i);
    }
  }
  EXPECT_EQ(table.size(), size_t{kKeys});
}

}  // namespace
}  // namespace kestrane
