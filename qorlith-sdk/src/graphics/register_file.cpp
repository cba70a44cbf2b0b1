/*
 * Builds one table from register index to type and name on first use, and answers lookups from it.
 * Single registers come from an included list through a macro, while regular runs of constants
 * come from families that compute a name from a position.
 */
#include "qorlith-sdk/src/graphics/register_file.h"

#include <fmt/format.h>

#include <unordered_map>

namespace qor::graphics {
namespace {

using Type = RegisterInfo::Type;
using RegisterTable = std::unordered_map<uint32_t, RegisterInfo>;

struct NamedRegister {
  uint32_t index;
  const char* name;
  Type type;
};

constexpr NamedRegister kNamedRegisters[] = {
#define QOR_REGISTER(number, name, type) {number, #name, Type::type},
#include "qorlith-sdk/src/graphics/register_table.inc"
#undef QOR_REGISTER
};

// `count` registers from `first`, each named by its position in the family.
struct RegisterFamily {
  uint32_t first;
  uint32_t count;
  Type type;
  std::string (*name)(uint32_t position);
};

constexpr uint32_t kUserClipPlaneCount = 6;
constexpr uint32_t kFetchWords = xenos::kTextureFetchConstantWords;
constexpr char kComponents[] = "XYZW";

// Four registers in a row form one vector in the first two families: position 5 of the clip planes
// gives 5 / 4 = 1 and component 5 % 4 = 1, so PA_CL_UCP_1_Y.
constexpr RegisterFamily kFamilies[] = {
    {reg::PA_CL_UCP_0_X, kUserClipPlaneCount * 4, Type::kFloat,
     [](uint32_t i) { return fmt::format("PA_CL_UCP_{}_{}", i / 4, kComponents[i % 4]); }},
    {reg::SHADER_CONSTANT_000_X, xenos::kFloatConstantCount * 4, Type::kFloat,
     [](uint32_t i) { return fmt::format("SHADER_CONSTANT_{:03}_{}", i / 4, kComponents[i % 4]); }},
    {reg::SHADER_CONSTANT_FETCH_00_0, xenos::kTextureFetchConstantCount* kFetchWords, Type::kWord,
     [](uint32_t i) {
       return fmt::format("SHADER_CONSTANT_FETCH_{:02}_{}", i / kFetchWords, i % kFetchWords);
     }},
    {reg::SHADER_CONSTANT_BOOL_000_031, xenos::kBoolConstantCount / 32, Type::kWord,
     [](uint32_t i) {
       // One register holds 32 booleans, so position 1 is named SHADER_CONSTANT_BOOL_032_063.
       return fmt::format("SHADER_CONSTANT_BOOL_{:03}_{:03}", i * 32, i * 32 + 31);
     }},
    {reg::SHADER_CONSTANT_LOOP_00, xenos::kLoopConstantCount, Type::kWord,
     [](uint32_t i) { return fmt::format("SHADER_CONSTANT_LOOP_{:02}", i); }},
    {reg::SHADER_CONSTANT_FLUSH_FETCH_0, 3, Type::kWord,
     [](uint32_t i) { return fmt::format("SHADER_CONSTANT_FLUSH_FETCH_{}", i); }},
};

RegisterTable BuildRegisterTable() {
  RegisterTable table;
  for (const auto& [index, name, type] : kNamedRegisters) table[index] = {type, name};
  // Families are written last, so they replace a single register listed at the same index.
  for (const RegisterFamily& family : kFamilies) {
    for (uint32_t i = 0; i < family.count; ++i)
      table[family.first + i] = {family.type, family.name(i)};
  }
  return table;
}

}  // namespace

const RegisterInfo* RegisterInfoFor(uint32_t index) {
  // C++ lets one thread initialise a local static while others wait. The table does not change
  // afterwards, so the returned pointers stay valid as long as it lives.
  static const RegisterTable table = BuildRegisterTable();
  const auto found = table.find(index);
  return found != table.end() ? &found->second : nullptr;
}

}  // namespace qor::graphics
