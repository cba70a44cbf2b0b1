// Changes to the game's script globals, addressed by path (script_path.h). Any thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvorn::script {

// Queued. A change lands once, when the game next refers to the root of a queued change and its own
// root exists.
void Set(std::string_view path, double value);
void Scale(std::string_view path, double factor);
bool ChangesPending();

// At once. Returns how many numbers were written.
unsigned SetNow(std::string_view path, double value);
// The first number that the path reaches.
std::optional<double> Get(std::string_view path);

// Makes one script read a global as this integer.
void Override(std::string_view script_name, std::string_view global_name, int32_t value);

// Asks for CurrentScript to be kept. It must come before the game runs its first script.
void TrackScripts();
bool TrackingWanted();
// The checksum of the script that last referred to a global on this thread, or 0.
uint32_t CurrentScript();

// The game resolves `component`, which names a global, for `script` (0: unknown). True when an
// override has filled the component.
bool OnGlobalReference(uint32_t component, uint32_t name, uint32_t script);

}  // namespace halvorn::script
