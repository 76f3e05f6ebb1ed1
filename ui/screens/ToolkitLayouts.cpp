/*
 * Loads layout documents through the game's hook when one is installed, and otherwise through a
 * temporary reader on the shared registry, once the toolkit's loaders are in it.
 */
#include "ui/screens/ToolkitLayouts.h"

#include "engine/core/base/EngineHooks.h"
#include "ui/controls/LayoutControlLoaders.h"
#include "ui/fields/LayoutFieldLoaders.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/scroll/ScrollViewLoader.h"

namespace engine::ui {

namespace {

// Twice the device's resolution scale, which is 1 on the desktop.
constexpr float kDesktopResolutionScale = 2.0f;

} // namespace

void registerToolkitLoaders(LayoutLoaderRegistry* registry) {
    if (!registry)
        return;
    registerControlLoaders(registry);
    registerScrollLoaders(registry);
    registerFieldLoaders(registry);
}

Node* loadToolkitLayout(const std::string& name, Object* owner) {
    if (engineHooks().loadLayoutFile)
        return engineHooks().loadLayoutFile(name, owner);
    LayoutLoaderRegistry* registry = LayoutLoaderRegistry::shared();
    registerToolkitLoaders(registry);
    auto* reader = new LayoutReader(registry);
    // The scale is static and shared by all readers, so it is set again before each read; a value
    // left by another load would otherwise apply here.
    LayoutReader::resolutionScale = kDesktopResolutionScale;
    Node* root = reader->readFile(name, owner, engineWindowSize());
    reader->release();
    return root;
}

} // namespace engine::ui
