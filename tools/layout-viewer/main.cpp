// layout-viewer: opens a window showing one layout document and plays its auto-play timeline.
//
//     layout-viewer [--trace] <document.ccbi> [width height]
//
// The document's folder is the data folder its file names are found in. The window has the given
// design size in points (1136 x 640 by default). Menu items and timeline callbacks of the document
// print what they were called for; completed timelines print their names. With --trace the viewer
// also prints, for inspecting a document's interactive parts, the events its controls send (to the
// document's own handlers and to the viewer, which listens to every control's touch events) and
// every scroll view's offset after each scroll; a value slider's event also gives its value.

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "ui/controls/Control.h"
#include "ui/controls/LayoutControlLoaders.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/fields/LayoutFieldLoaders.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/reader/LayoutTimelineManager.h"
#include "ui/scroll/ScrollView.h"
#include "ui/scroll/ScrollViewDelegate.h"
#include "ui/scroll/ScrollViewLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace engine;
using namespace engine::ui;

namespace {

// The names of the control events the trace prints, by bit.
const char* const kControlEventNames[] = {"touch down",       "drag inside",  "drag outside",
                                          "drag enter",       "drag exit",    "touch up inside",
                                          "touch up outside", "touch cancel", "value changed"};

std::string controlEventNames(uint32_t events) {
    std::string names;
    for (int32_t bit = 0; bit < kControlEventTotalNumber; ++bit) {
        if (events & (1u << bit))
            names += (names.empty() ? "" : ", ") + std::string(kControlEventNames[bit]);
    }
    return names;
}

// The document's owner: every handler name resolves to a member that prints.
class ViewerOwner : public Object,
                    public LayoutSelectorResolver,
                    public LayoutTimelineDelegate,
                    public ScrollViewDelegate {
public:
    explicit ViewerOwner(bool trace) : m_trace(trace) {}

    MenuSelector resolveMenuItemSelector(Object*, const std::string&) override {
        return static_cast<MenuSelector>(&ViewerOwner::menuItem);
    }
    CallFuncNSelector resolveCallFuncSelector(Object*, const std::string&) override {
        return static_cast<CallFuncNSelector>(&ViewerOwner::callback);
    }
    LayoutControlSelector resolveControlSelector(Object*, const std::string&) override {
        return m_trace ? static_cast<LayoutControlSelector>(&ViewerOwner::controlHandler) : nullptr;
    }
    void timelineCompleted(const std::string& name) override { say("timeline completed: " + name); }

    void menuItem(Object*) { say("menu item activated"); }
    void callback(Node*) { say("timeline callback"); }

    // With the trace on: listens to the controls and scroll views of the tree under `node`.
    void watch(Node* node) {
        if (auto* control = dynamic_cast<Control*>(node)) {
            control->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&ViewerOwner::controlEvent),
                ControlEventTouchDown | ControlEventTouchUpInside | ControlEventTouchUpOutside |
                    ControlEventTouchCancel | ControlEventValueChanged);
        }
        if (auto* view = dynamic_cast<ScrollView*>(node)) {
            if (!view->getDelegate()) {
                view->setDelegate(this);
                scrollViewScrolled(view);
            }
        }
        Array* children = node->getChildren();
        for (uint32_t i = 0; children && i < children->count(); ++i)
            watch(static_cast<Node*>(children->objectAtIndex(i)));
    }

    // What every control handler the document names resolves to.
    void controlHandler(Object* sender, uint32_t events) {
        say("handler of control " + std::to_string(static_cast<Node*>(sender)->getTag()) + ": " +
            controlEventNames(events));
    }
    // The viewer's own listener on every control.
    void controlEvent(Object* sender, uint32_t events) {
        say("control " + std::to_string(static_cast<Node*>(sender)->getTag()) + ": " +
            controlEventNames(events) + valueOf(sender, events));
    }
    // A value slider's changed value, as " (value <v>)".
    static std::string valueOf(Object* sender, uint32_t events) {
        auto* slider = dynamic_cast<ControlValueSlider*>(sender);
        if (!slider || !(events & ControlEventValueChanged))
            return "";
        char text[64];
        std::snprintf(text, sizeof text, " (value %g)", static_cast<double>(slider->getValue()));
        return text;
    }
    void scrollViewScrolled(ScrollView* view) override {
        const Point offset = view->contentOffset();
        char text[64];
        std::snprintf(text, sizeof text, "scroll offset %.1f %.1f", static_cast<double>(offset.x),
                      static_cast<double>(offset.y));
        say(text);
    }
    void scrollViewZoomed(ScrollView*) override {}

private:
    static void say(const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    bool m_trace;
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
    ViewerApplication(std::string document, Size size, bool trace)
        : m_document(std::move(document)), m_size(size), m_trace(trace), m_owner(trace) {}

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
        registerFieldLoaders(LayoutLoaderRegistry::shared());
        auto* reader = new LayoutReader(LayoutLoaderRegistry::shared());
        LayoutReader::resolutionScale = 2.0f;
        Node* root = reader->readFile(path.filename().string(), &m_owner, m_size);
        reader->release();
        if (!root) {
            std::fprintf(stderr, "%s: not a layout document that can be shown\n", m_document.c_str());
            m_failed = true;
            return false;
        }
        if (auto* manager = dynamic_cast<LayoutTimelineManager*>(root->getUserObject()))
            manager->setDelegate(&m_owner);
        if (m_trace)
            m_owner.watch(root);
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
    bool failed() const { return m_failed; }

private:
    std::string m_document;
    Size m_size;
    bool m_trace;
    bool m_failed = false;
    ViewerOwner m_owner;
};

} // namespace

int main(int argc, char** argv) {
    const bool trace = argc > 1 && std::strcmp(argv[1], "--trace") == 0;
    if (trace) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: layout-viewer [--trace] <document.ccbi> [width height]\n");
        return 2;
    }
    const Size size =
        argc == 4 ? Size(std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr)) : Size(1136, 640);
    if (!(size.width > 0 && size.height > 0)) {
        std::fprintf(stderr, "layout-viewer: the size must be two positive numbers\n");
        return 2;
    }
    installEngineHooks();
    ViewerApplication application(argv[1], size, trace);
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
    return application.failed() ? 1 : result;
}
