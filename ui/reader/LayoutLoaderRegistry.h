#pragma once

#include "engine/core/base/Object.h"

#include <map>
#include <string>

namespace engine::ui {

class LayoutNodeLoader;

// The loaders by class name; one loader serves every node of its class.
class LayoutLoaderRegistry : public Object {
public:
    ~LayoutLoaderRegistry() override;
    // The registry with the default loaders, made on first use; it lives for the process.
    static LayoutLoaderRegistry* shared();
    static LayoutLoaderRegistry* create();

    void registerDefaultLoaders();
    // A name already present keeps its first loader.
    void registerLoader(const std::string& className, LayoutNodeLoader* loader);
    // A new loader of the class, registered under the name.
    template <class Loader> void registerNew(const std::string& className) {
        auto* loader = new Loader();
        registerLoader(className, loader);
        loader->release();
    }
    LayoutNodeLoader* findLoader(const std::string& className) const;
    void releaseAll();

private:
    std::map<std::string, LayoutNodeLoader*> m_loaders; // retained
};

} // namespace engine::ui
