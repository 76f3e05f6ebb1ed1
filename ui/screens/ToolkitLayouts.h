#pragma once

#include <string>

namespace engine {
class Node;
class Object;
} // namespace engine

namespace engine::ui {

class LayoutLoaderRegistry;

// Every node loader of the toolkit above the reader: buttons and nine-slices, scroll views and
// value sliders. Registering again changes nothing (a class keeps its first loader).
void registerToolkitLoaders(LayoutLoaderRegistry* registry);

// The root of the layout document `name` as the game loads it: the engine hook loadLayoutFile when
// the game installed it, otherwise a new reader of the shared registry, with every toolkit loader in
// it, at the resolution scale of the desktop (2) and the window's design size. Whatever was loaded
// before, the document is read the same way. Null when the document cannot be read.
Node* loadToolkitLayout(const std::string& name, Object* owner);

} // namespace engine::ui
