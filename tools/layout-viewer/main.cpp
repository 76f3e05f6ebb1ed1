// layout-viewer: opens a window showing one layout document and plays its auto-play timeline.
//
//     layout-viewer <document.ccbi> [width height]
//
// The document's folder is the data folder its file names are found in. The window has the given
// design size in points (1136 x 640 by default). Menu items and timeline callbacks of the document
// print what they were called for; completed timelines print their names.

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "ui/controls/LayoutControlLoaders.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/reader/LayoutTimelineManager.h"
#include "ui/scroll/ScrollViewLoader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace engine;
using namespace engine::ui;

namespace {

// The document's owner: every handler name resolves to a member that prints.
class ViewerOwner : public Object, public LayoutSelectorResolver, public LayoutTimelineDelegate {
public:
    MenuSelector resolveMenuItemSelector(Object*, const std::string&) override {
        return static_cast<MenuSelector>(&ViewerOwner::menuItem);
    }
    CallFuncNSelector resolveCallFuncSelector(Object*, const std::string&) override {
        return static_cast<CallFuncNSelector>(&ViewerOwner::callback);
    }
    LayoutControlSelector resolveControlSelector(Object*, const std::string&) override { return nullptr; }
    void timelineCompleted(const std::string& name) override { say("timeline completed: " + name); }

    void menuItem(Object*) { say("menu item activated"); }
    void callback(Node*) { say("timeline callback"); }

private:
    static void say(const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
};

// Particle systems simulate in their own updates; the quads they draw are built by their owner once
// per frame. This node does that for the whole tree, after the simulation steps.
class ParticleQuadBuilder : public Node {
public:
    static ParticleQuadBuilder* create() {
        auto* node = new ParticleQuadBuilder();
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdateWithPriority(2);
    }
    void update(float) override {
        if (getParent())
            build(getParent());
    }

private:
    static void build(Node* node) {
        if (auto* system = dynamic_cast<ParticleSystem*>(node))
            system->updateQuads(1.0f, 0.0f);
        Array* children = node->getChildren();
        for (uint32_t i = 0; children && i < children->count(); ++i)
            build(static_cast<Node*>(children->objectAtIndex(i)));
    }
};

class ViewerApplication : public Application {
public:
    ViewerApplication(std::string document, Size size) : m_document(std::move(document)), m_size(size) {}

    bool onLaunchFinished() override {
        EGLView* view = EGLView::instance();
        view->setDesignSize(m_size);
        Director* director = Director::instance();
        director->setView(view);
        director->setProjection(Director::kProjection2D);
        director->setFrameInterval(1.0 / 60.0);

        const std::filesystem::path path = std::filesystem::absolute(m_document);
        FileUtils::instance()->setSearchPaths({path.parent_path().string() + "/"});
        registerControlLoaders(LayoutLoaderRegistry::shared());
        registerScrollLoaders(LayoutLoaderRegistry::shared());
        auto* reader = new LayoutReader(LayoutLoaderRegistry::shared());
        LayoutReader::resolutionScale = 2.0f;
        Node* root = reader->readFile(path.filename().string(), &m_owner, m_size);
        reader->release();
        if (!root) {
            std::fprintf(stderr, "%s: not a layout document that can be shown\n", m_document.c_str());
            return false;
        }
        if (auto* manager = dynamic_cast<LayoutTimelineManager*>(root->getUserObject()))
            manager->setDelegate(&m_owner);
        Scene* scene = Scene::create();
        scene->addChild(root);
        scene->addChild(ParticleQuadBuilder::create());
        director->runWithScene(scene);
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}

private:
    std::string m_document;
    Size m_size;
    ViewerOwner m_owner;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: layout-viewer <document.ccbi> [width height]\n");
        return 2;
    }
    const Size size =
        argc == 4 ? Size(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr)) : Size(1136, 640);
    if (!(size.width > 0 && size.height > 0)) {
        std::fprintf(stderr, "layout-viewer: the size must be two positive numbers\n");
        return 2;
    }
    installEngineHooks();
    ViewerApplication application(argv[1], size);
    EGLView* view = EGLView::instance();
    if (!view) {
        std::fprintf(stderr, "layout-viewer: the window could not be opened\n");
        return 1;
    }
    view->setWindowTitle("Quillow layout viewer");
    view->setAspectRatio(size.width / size.height);
    view->setFrameSizeAndCenter(static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
    const int result = application.run();
    view->end();
    return result;
}
