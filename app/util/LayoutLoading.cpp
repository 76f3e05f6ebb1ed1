/*
 * Builds a node tree from a named layout file, using a new reader per call and one shared loader
 * registry.
 */
#include "app/util/LayoutLoading.h"

#include "app/user/DeviceProfile.h"
#include "engine/core/base/EngineHooks.h"
#include "ui/controls/LayoutControlLoaders.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"

engine::Node* loadLayoutFile(const std::string& name, engine::Object* owner) {
    // The static's initialiser runs only on the first call, so the loaders are registered once.
    static const bool controlsRegistered = [] {
        engine::ui::registerControlLoaders(engine::ui::LayoutLoaderRegistry::shared());
        return true;
    }();
    (void)controlsRegistered;
    auto* reader = new engine::ui::LayoutReader(engine::ui::LayoutLoaderRegistry::shared());
    // A static shared by all readers; a device scale of 2 gives 4.
    engine::ui::LayoutReader::resolutionScale = 2.0f * DeviceProfile::instance().resolutionScale;
    engine::Node* root = reader->readFile(name, owner, engine::engineWindowSize());
    reader->release();
    return root;
}
