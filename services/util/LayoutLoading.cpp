/*
 * Loads a layout document into a node tree, making sure first that the shared registry knows the
 * toolkit's loaders.
 */
#include "services/util/LayoutLoading.h"

#include "engine/core/base/EngineHooks.h"
#include "services/user/DeviceProfile.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/screens/ToolkitLayouts.h"

engine::Node* loadLayoutFile(const std::string& name, engine::Object* owner) {
    // The toolkit's loaders above the reader join the shared registry once.
    static const bool registered = [] {
        // Runs inside a static's initializer, so later calls skip it.
        engine::ui::registerToolkitLoaders(engine::ui::LayoutLoaderRegistry::shared());
        return true;
    }();
    (void)registered;
    auto* reader = new engine::ui::LayoutReader(engine::ui::LayoutLoaderRegistry::shared());
    // The scale is a static of the reader class, not of this reader, so it is set again before
    // each read.
    engine::ui::LayoutReader::resolutionScale = 2.0f * DeviceProfile::instance().resolutionScale;
    engine::Node* root = reader->readFile(name, owner, engine::engineWindowSize());
    reader->release();
    return root;
}
