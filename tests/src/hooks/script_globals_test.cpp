/*
 * Checks how script globals are reached by path, changed and overridden, on values that a sample
 * title's heap lays out in guest memory. A test defines globals on the heap, then reads or writes
 * them through paths such as a.many[2], or asks for a change first and lets a reported reference
 * to the global's checksum apply it. The last test runs a hook on guest registers set by hand.
 */
#include "src/hooks/script_globals.h"

#include "src/hooks/script_path.h"
#include "standin/title/script_heap.h"
#include "tests/src/hooks/hook_test.h"

namespace halvorn::script {
namespace {

using sample::Float;
using sample::Integer;
// What the sample title lays out in guest memory, with its own names for the types.
using Laid = sample::script::Type;

struct ScriptGlobalsTest : HookTest {
  sample::ScriptHeap heap{machine.memory()};
};

TEST_F(ScriptGlobalsTest, NamesAndPathsAreReadAsTheGameDoes) {
  EXPECT_EQ(Checksum("aBc"), 0xCADBBE3Du);
  EXPECT_EQ(Checksum("enable_button_cheats"), 0x2AF92804u);
  for (const char* bad : {"", "*", "a.", "a[]", "a[1", "a]", "a b"})
    EXPECT_FALSE(ParsePath(bad)) << bad;
  for (const char* good : {"a[*]", "a.*", "a[0].b", "a[2x]"}) EXPECT_TRUE(ParsePath(good)) << good;
}

TEST_F(ScriptGlobalsTest, WalksReachEveryKindOfValueAndSurviveWildPointers) {
  heap.Define("a", heap.Structure({{"one", heap.Array({Integer(7)})},
                                   {"many", heap.Array({Integer(1), Integer(2), Integer(3)})},
                                   {"at", heap.Vector(4, 5)},
                                   {"wild", {Laid::kStructure, 0x12345678}}}));
  EXPECT_EQ(Get("a.one[0]"), 7);
  EXPECT_EQ(Get("a.at[1]"), 5);
  // The star writes all three elements, hence the count of 3. The elements stay integers, so -2.5
  // is stored as -3: halves round away from zero.
  EXPECT_EQ(SetNow("a.many[*]", -2.5), 3u);
  EXPECT_EQ(Get("a.many[2]"), -3);
  for (const auto& [path, error] : {std::pair("a.at[2]", "no component 2 of a vector"),
                                    {"a.many[3]", "no element 3 (a type 12 of 3)"},
                                    {"a.one[0].b", "a field of a type 1"},
                                    {"a.wild.b", "field not found"}}) {
    EXPECT_EQ(SetNow(path, 1), 0u);
    EXPECT_TRUE(log.Contains(std::string(path) + ": " + error)) << log.Text();
  }
  // Each alias points to the one before it: d reaches a in three steps and is followed, e would
  // need four and gives nothing, so a ring of aliases cannot hang a walk.
  for (const auto& [name, target] : {std::pair("b", "a"), {"c", "b"}, {"d", "c"}, {"e", "d"}}) {
    heap.Define(name, {Laid::kAlias, Checksum(target)});
  }
  EXPECT_EQ(Get("d.at[0]"), 4);
  EXPECT_FALSE(Get("e.at[0]"));
}

TEST_F(ScriptGlobalsTest, AChangeLandsOnceAtAReferenceToItsRoot) {
  Scale("late", 0.5);
  // The global does not exist yet, so this reference must leave the change pending.
  OnGlobalReference(0, Checksum("late"), 0);
  heap.Define("late", Integer(5));
  OnGlobalReference(0, Checksum("other"), 0);
  EXPECT_EQ(Get("late"), 5);
  // The first reference turns 5 into 2.5, stored as 3. Were the change applied again at the
  // second, 1.5 would be stored as 2.
  for (int i = 0; i < 2; ++i) OnGlobalReference(0, Checksum("late"), 0);
  EXPECT_EQ(Get("late"), 3);
  EXPECT_FALSE(ChangesPending());
}

TEST_F(ScriptGlobalsTest, AnOverrideAnswersOnlyItsOwnScript) {
  Override("reader", "answer", 42);
  const uint32_t component = heap.Component("value", sample::Name("answer"));
  EXPECT_FALSE(OnGlobalReference(component, Checksum("answer"), Checksum("another")));
  EXPECT_TRUE(OnGlobalReference(component, Checksum("answer"), Checksum("reader")));
  EXPECT_EQ(ReadNumber({TypeOf(component), component + kComponentSlot}), 42);
}

TEST_F(ScriptGlobalsTest, ClapsWaitLessTheCalibrationButNeverLonger) {
  c.r31.u64 = heap.Script(0x5E4AD8C0);
  heap.Define(0xEFEE50D3, Integer(10));
  // The wait is shortened by the first value less the calibration of 10: 500 - (40 - 10) = 470.
  // With 900 it stops at 0 instead of going negative, and with 0 it stays 500 instead of growing
  // to 510.
  for (const auto& [first, wait] : {std::pair(40, 470u), {900, 0}, {0, 500}}) {
    heap.Define(0x9D1315C9, Float(first));
    c.r4.u64 = 500;
    Run("HalvornScriptWaitSecondsHook");
    EXPECT_EQ(c.r4.u64, wait);
  }
}

}  // namespace
}  // namespace halvorn::script
