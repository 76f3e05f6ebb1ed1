#pragma once

namespace engine::ui {

class LayoutLoaderRegistry;

// Registers the loaders of the control classes of layout documents: "CCScale9Sprite" and
// "CCControlButton". Names the registry already has keep their loaders.
void registerControlLoaders(LayoutLoaderRegistry* registry);

} // namespace engine::ui
