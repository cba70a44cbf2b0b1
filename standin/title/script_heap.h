// Builds script data in guest memory, laid out as the game's script engine has it.
//
//   heap.Define("size", heap.Structure({{"width", Float(2)}, {"tint", heap.Array({Integer(9)})}}));
#pragma once

#include <bit>
#include <initializer_list>
#include <utility>

#include "qor/memory/memory.h"
#include "standin/title/guest_memory.h"
#include "standin/title/script_data.h"

namespace sample {

// What a slot holds, and its type.
struct ScriptValue {
  script::Type type;
  uint32_t word;
};

// A name, or just its checksum.
struct ScriptName {
  ScriptName(uint32_t value) : checksum(value) {}
  ScriptName(const char* name) : checksum(script::Checksum(name)) {}

  uint32_t checksum;
};

inline ScriptValue Integer(int32_t value) {
  return {script::Type::kInteger, static_cast<uint32_t>(value)};
}
inline ScriptValue Float(float value) {
  return {script::Type::kFloat, std::bit_cast<uint32_t>(value)};
}
inline ScriptValue Name(ScriptName name) {
  return {script::Type::kName, name.checksum};
}

class ScriptHeap {
 public:
  // Gives the game a new, empty symbol table.
  explicit ScriptHeap(qor::memory::Memory& memory);

  void Define(ScriptName name, ScriptValue value);

  ScriptValue Text(std::string_view text);
  ScriptValue Vector(float x, float y);
  // The elements are all of one type, and there is at least one.
  ScriptValue Array(std::initializer_list<ScriptValue> elements);
  ScriptValue Structure(std::initializer_list<std::pair<ScriptName, ScriptValue>> components);

  // These return guest addresses.
  uint32_t Component(ScriptName name, ScriptValue value);
  uint32_t Script(ScriptName name);

 private:
  uint32_t NewObject(script::Type type, uint32_t size);

  qor::memory::Memory& memory_;
  GuestView guest_;
  uint32_t table_;
};

}  // namespace sample
