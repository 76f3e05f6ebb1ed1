#pragma once

namespace engine::ui {

class LayoutLoaderRegistry;

// Registers the layout loader of "CCScrollView": an empty scroll view whose "contentSize" is the
// view size, with "scale", "clipsToBounds", "bounces", "direction" and a "container" document.
void registerScrollLoaders(LayoutLoaderRegistry* registry);

} // namespace engine::ui
