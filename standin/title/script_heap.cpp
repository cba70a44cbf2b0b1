/*
 * Lays script objects out in guest memory, at the offsets by which FindGlobal and ReadNumber find
 * them. Builders return a type and a word, which is a number, a checksum or a guest address, so
 * values nest by storing one's word in another's slot. Only Define makes a value reachable by
 * name.
 */
#include "standin/title/script_heap.h"

#include <algorithm>

namespace sample {

using namespace script;

ScriptHeap::ScriptHeap(qor::memory::Memory& memory)
    : memory_(memory), guest_(memory.virtual_membase()), table_(memory.Allocate(4 * kBucketCount)) {
  guest_.Write<uint32_t>(kSymbolTableAddress, table_);
}

// New entries go to the front of their bucket's chain, so a name defined twice yields its latest
// value, with the older entry still behind it.
void ScriptHeap::Define(ScriptName name, ScriptValue value) {
  const uint32_t bucket = table_ + 4 * (name.checksum % kBucketCount);
  const uint32_t entry = NewObject(value.type, kEntryNext + 4);
  guest_.Write<uint32_t>(entry + kEntryName, name.checksum);
  guest_.Write<uint32_t>(entry + kEntrySlot, value.word);
  // The old head must be read before the bucket is overwritten, or the rest of the chain is lost.
  guest_.Write<uint32_t>(entry + kEntryNext, guest_.Read<uint32_t>(bucket));
  guest_.Write<uint32_t>(bucket, entry);
}

ScriptValue ScriptHeap::Text(std::string_view text) {
  const uint32_t address = memory_.Allocate(text.size() + 1);
  std::ranges::copy(text, guest_.Host(address));
  return {Type::kText, address};
}

// Twelve bytes with x at 4 and y at 8. The data has no type byte, because the slot that refers to
// it carries the type.
ScriptValue ScriptHeap::Vector(float x, float y) {
  const uint32_t data = memory_.Allocate(kVectorComponents + 8);
  guest_.Write<float>(data + kVectorComponents, x);
  guest_.Write<float>(data + kVectorComponents + 4, y);
  return {Type::kVector2, data};
}

ScriptValue ScriptHeap::Array(std::initializer_list<ScriptValue> elements) {
  // The first element's type stands for all, hence the need for at least one.
  const uint32_t data = NewObject(elements.begin()->type, kArrayElements + 4);
  guest_.Write<uint32_t>(data + kArrayCount, elements.size());
  uint32_t slot = data + kArrayElements;
  if (elements.size() > 1) {
    // Four elements take a 12-byte object and a separate block of 16 bytes, whose address goes
    // where a lone element would be.
    slot = memory_.Allocate(4 * elements.size());
    guest_.Write<uint32_t>(data + kArrayElements, slot);
  }
  for (const ScriptValue& element : elements) {
    guest_.Write<uint32_t>(slot, element.word);
    slot += 4;
  }
  return {Type::kArray, data};
}

ScriptValue ScriptHeap::Structure(
    std::initializer_list<std::pair<ScriptName, ScriptValue>> components) {
  const uint32_t data = memory_.Allocate(kFirstComponent + 4);
  // The address of the pointer to fill in next: the structure's own at first, then that of the
  // component just added. This keeps the components in the order given.
  uint32_t link = data + kFirstComponent;
  for (const auto& [name, value] : components) {
    const uint32_t component = Component(name, value);
    guest_.Write<uint32_t>(link, component);
    link = component + kComponentNext;
  }
  return {Type::kStructure, data};
}

uint32_t ScriptHeap::Component(ScriptName name, ScriptValue value) {
  const uint32_t component = NewObject(value.type, kComponentSize);
  guest_.Write<uint32_t>(component + kComponentName, name.checksum);
  guest_.Write<uint32_t>(component + kComponentSlot, value.word);
  return component;
}

uint32_t ScriptHeap::Script(ScriptName name) {
  const uint32_t script = memory_.Allocate(kScriptName + 4);
  guest_.Write<uint32_t>(script + kScriptName, name.checksum);
  return script;
}

uint32_t ScriptHeap::NewObject(Type type, uint32_t size) {
  const uint32_t object = memory_.Allocate(size);
  guest_.Write<uint8_t>(object + kTypeOffset, static_cast<uint8_t>(type));
  return object;
}

}  // namespace sample
