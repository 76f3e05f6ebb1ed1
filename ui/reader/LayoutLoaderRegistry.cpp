/*
 * Maps class names to loaders and holds one reference on each, taken at registration and given
 * back by releaseAll, which the destructor also runs.
 */
#include "ui/reader/LayoutLoaderRegistry.h"

#include "engine/core/base/Create.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/reader/LayoutSceneLoaders.h"

namespace engine::ui {

LayoutLoaderRegistry::~LayoutLoaderRegistry() {
    releaseAll();
}

LayoutLoaderRegistry* LayoutLoaderRegistry::create() {
    return initAndAutorelease(new LayoutLoaderRegistry(), alreadyInitialised);
}

LayoutLoaderRegistry* LayoutLoaderRegistry::shared() {
    // The lambda runs once, on the first call, and nothing here releases the reference from new,
    // so the registry outlives its users.
    static LayoutLoaderRegistry* registry = [] {
        auto* made = new LayoutLoaderRegistry();
        made->registerDefaultLoaders();
        return made;
    }();
    return registry;
}

void LayoutLoaderRegistry::registerDefaultLoaders() {
    registerSceneGraphLoaders(this);
}

void LayoutLoaderRegistry::registerLoader(const std::string& className, LayoutNodeLoader* loader) {
    if (!loader || m_loaders.count(className))
        return;
    // This reference is the map's own, so registerNew can drop its reference afterwards without
    // destroying a loader that was accepted.
    loader->retain();
    m_loaders.emplace(className, loader);
}

LayoutNodeLoader* LayoutLoaderRegistry::findLoader(const std::string& className) const {
    auto found = m_loaders.find(className);
    return found == m_loaders.end() ? nullptr : found->second;
}

void LayoutLoaderRegistry::releaseAll() {
    for (auto& [name, loader] : m_loaders)
        loader->release();
    m_loaders.clear();
}

} // namespace engine::ui
