// The list of everything that the launcher is made of.
#pragma once

namespace launcher {

class App;

// Adds every feature, which attach their pages, screens and tasks.
void AddFeatures(App& app);

}  // namespace launcher
