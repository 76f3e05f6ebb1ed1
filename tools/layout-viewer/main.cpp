// layout-viewer: opens a window showing one layout document and plays its auto-play timeline.
//
//     layout-viewer [--trace] [--popup <title> <message> --button <text>...] <document.ccbi>
//                   [width height]
//
// The document's folder is the data folder its file names are found in. The window has the given
// design size in points (1136 x 640 by default). Menu items and timeline callbacks of the document
// print what they were called for; completed timelines print their names. With --trace the viewer
// also prints, for inspecting a document's interactive parts, the events its controls send (to the
// document's own handlers and to the viewer, which listens to every control's touch events) and
// every scroll view's offset after each scroll; a value slider's event also gives its value. Each
// event is named by what it means for its control (a text field's 1 is "text changed").
//
// A document that cannot be shown (no such file, a folder, not a layout document, another version,
// damage, a class without a loader) is refused with one line on standard error, exit status 1,
// before any window opens.
//
// With --popup the game's message popup ("menu-popup.ccbi" of the document's folder) opens over the
// document with one to three buttons, linked from left to right for the pad, the first one focused.
// The keyboard drives it through the game's menu key bindings (arrows, Enter or Space, Escape) and
// game controllers as in the game; an activated button prints its text. With --trace the viewer also
// prints when the popup is fully in and every move of the pad focus.

#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "services/config/DesktopConfig.h"
#include "services/controllers/ControllerManager.h"
#include "tools/ccbi/LayoutJson.h"
#include "ui/controls/Control.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/fields/InputLabel.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/reader/LayoutTimelineManager.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/screens/PopupLayer.h"
#include "ui/screens/ToolkitLayouts.h"
#include "ui/scroll/ScrollView.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

// The names of the control events the trace prints, by bit.
const char* const kControlEventNames[] = {"touch down",       "drag inside",  "drag outside",
                                          "drag enter",       "drag exit",    "touch up inside",
                                          "touch up outside", "touch cancel", "value changed"};

// What an event bit means for the control that sent it: a text field sends 1 when its text changes,
// 32 and 64 when the keyboard stops or starts covering it and 256 when editing ends; a value slider
// passes its field's keyboard events on.
const char* controlEventName(Object* sender, int32_t bit) {
    const uint32_t event = 1u << bit;
    const bool field = dynamic_cast<InputLabel*>(sender) != nullptr;
    if (field || dynamic_cast<ControlValueSlider*>(sender)) {
        if (event == ControlEventTouchUpInside)
            return "keyboard gone";
        if (event == ControlEventTouchUpOutside)
            return "keyboard covers the field";
    }
    if (field && event == ControlEventTouchDown)
        return "text changed";
    if (field && event == ControlEventValueChanged)
        return "editing ended";
    return kControlEventNames[bit];
}

std::string controlEventNames(Object* sender, uint32_t events) {
    std::string names;
    for (int32_t bit = 0; bit < kControlEventTotalNumber; ++bit) {
        if (events & (1u << bit))
            names += (names.empty() ? "" : ", ") + std::string(controlEventName(sender, bit));
    }
    return names;
}

// The first class of the tree that no loader of the registry makes, or null.
const std::string* classWithoutLoader(const LayoutNodeRecord& node, LayoutLoaderRegistry* registry) {
    if (!registry->findLoader(node.className))
        return &node.className;
    for (const LayoutNodeRecord& child : node.children)
        if (const std::string* missing = classWithoutLoader(child, registry))
            return missing;
    return nullptr;
}

// Why the document cannot be shown, found before any window opens: "" when it can.
std::string documentProblem(const std::string& document) {
    if (!LayoutReader::hasSuffix(document, ".ccbi"))
        return document + ": not a layout document name (it must end in \".ccbi\")";
    std::string bytes, error;
    if (!tools::readLayoutInput(document, bytes, error))
        return error;
    LayoutReadResult result =
        readLayoutDocument(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    if (!result.document)
        return document + ": " + tools::layoutReadProblem(result);
    if (const std::string* missing =
            classWithoutLoader(result.document->root, LayoutLoaderRegistry::shared()))
        return document + ": no loader for the node class \"" + *missing + "\"";
    return "";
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

    // The popup's buttons, by their item tags (the popup's button slots 0 to 2).
    void setPopupButtons(std::vector<std::pair<int, std::string>> buttons) {
        m_popupButtons = std::move(buttons);
    }
    void popupButton(Object* sender, uint32_t) {
        say("popup button activated: " + popupButtonText(static_cast<Node*>(sender)->getTag()));
    }
    std::string popupButtonText(int slot) const {
        for (const auto& [buttonSlot, text] : m_popupButtons)
            if (buttonSlot == slot)
                return text;
        return "?";
    }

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
            controlEventNames(sender, events));
    }
    // The viewer's own listener on every control.
    void controlEvent(Object* sender, uint32_t events) {
        say("control " + std::to_string(static_cast<Node*>(sender)->getTag()) + ": " +
            controlEventNames(sender, events) + valueOf(sender, events));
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

    static void say(const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

private:
    bool m_trace;
    std::vector<std::pair<int, std::string>> m_popupButtons;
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

// The popup's trace: when it is fully in, and every move of the pad focus among its buttons.
class PopupWatcher : public Node {
public:
    static PopupWatcher* create(PopupLayer* popup, const ViewerOwner* owner) {
        auto* node = new PopupWatcher(popup, owner);
        node->init();
        node->autorelease();
        return node;
    }
    ~PopupWatcher() override { m_popup->release(); }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float) override {
        if (!m_open && m_popup->menuAnimationDirection() == MenuAnimator::kIdle && !m_popup->locked) {
            m_open = true;
            ViewerOwner::say("popup open");
        }
        Node* focused = padFocusedNode();
        if (focused == m_focused)
            return;
        m_focused = focused;
        ViewerOwner::say("popup focus: " + nameOf(focused));
    }

private:
    PopupWatcher(PopupLayer* popup, const ViewerOwner* owner) : m_popup(popup), m_owner(owner) {
        m_popup->retain();
    }
    // The popup's button nodes are the layout root's children 2, 3 and 4.
    std::string nameOf(Node* focused) const {
        Node* root = m_popup->layoutRoot();
        for (int slot = 0; focused && root && slot < 3; ++slot)
            if (root->findChildByTag(slot + 2) == focused)
                return m_owner->popupButtonText(slot);
        return "none";
    }

    PopupLayer* m_popup;
    const ViewerOwner* m_owner;
    Node* m_focused = nullptr; // compared only
    bool m_open = false;
};

// What --popup asks for.
struct PopupRequest {
    bool open = false;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

class ViewerApplication : public Application {
public:
    ViewerApplication(std::string document, Size size, bool trace, PopupRequest popup)
        : m_document(std::move(document)), m_size(size), m_trace(trace), m_popup(std::move(popup)),
          m_owner(trace) {}

    bool onLaunchFinished() override {
        EGLView* view = EGLView::instance();
        view->setDesignSize(m_size);
        Director* director = Director::instance();
        director->setView(view);
        director->setProjection(Director::kProjection2D);
        director->setFrameInterval(1.0 / 60.0);

        const std::filesystem::path path = std::filesystem::absolute(m_document);
        FileUtils::instance()->setSearchPaths({path.parent_path().string() + "/"});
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
        if (m_popup.open && !openPopup(scene)) {
            std::fprintf(stderr, "%s: no usable popup layout \"menu-popup.ccbi\" in its folder\n",
                         m_document.c_str());
            m_failed = true;
            return false;
        }
        director->runWithScene(scene);
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}
    bool failed() const { return m_failed; }

private:
    // The popup's buttons take its slots from left to right: one button the middle slot, two the
    // outer slots, three all of them.
    bool openPopup(Scene* scene) {
        static const std::vector<std::vector<int>> kSlots = {{1}, {0, 2}, {0, 1, 2}};
        const std::vector<int>& slots = kSlots[m_popup.buttons.size() - 1];
        PopupLayer* popup =
            PopupLayer::create(m_popup.title, m_popup.message, &m_owner,
                               static_cast<LayoutControlSelector>(&ViewerOwner::popupButton), true);
        if (!popup)
            return false;
        std::vector<std::pair<int, std::string>> buttons;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!popup->addButton(m_popup.buttons[i], slots[i]))
                return false;
            buttons.emplace_back(slots[i], m_popup.buttons[i]);
        }
        m_owner.setPopupButtons(std::move(buttons));
        popup->linkButtons(slots.front());
        scene->addChild(popup);
        if (m_trace)
            scene->addChild(PopupWatcher::create(popup, &m_owner));
        // The game's menu keys reach the popup as pad buttons, as do the game controllers.
        DesktopConfig::bindMenuKeys();
        EngineHooks& hooks = engineHooks();
        hooks.controllerPoll = [] { ControllerManager::instance()->update(); };
        hooks.controllerEvent = [](const platform::Event& event) {
            ControllerManager::instance()->handleEvent(event);
        };
        return true;
    }

    std::string m_document;
    Size m_size;
    bool m_trace;
    PopupRequest m_popup;
    bool m_failed = false;
    ViewerOwner m_owner;
};

} // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: layout-viewer [--trace] [--popup <title> <message> --button <text>...] "
                              "<document.ccbi> [width height]\n";
    bool trace = false;
    PopupRequest popup;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--trace") {
            trace = true;
        } else if (argument == "--popup" && i + 2 < argc && !popup.open) {
            popup.open = true;
            popup.title = argv[++i];
            popup.message = argv[++i];
        } else if (argument == "--button" && i + 1 < argc) {
            popup.buttons.emplace_back(argv[++i]);
        } else if (argument.rfind("--", 0) == 0) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        } else {
            arguments.push_back(argument);
        }
    }
    if ((arguments.size() != 1 && arguments.size() != 3) ||
        (popup.open ? popup.buttons.empty() || popup.buttons.size() > 3 : !popup.buttons.empty())) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const Size size = arguments.size() == 3 ? Size(std::strtof(arguments[1].c_str(), nullptr),
                                                   std::strtof(arguments[2].c_str(), nullptr))
                                            : Size(1136, 640);
    if (!(size.width > 0 && size.height > 0)) {
        std::fprintf(stderr, "layout-viewer: the size must be two positive numbers\n");
        return 2;
    }
    registerToolkitLoaders(LayoutLoaderRegistry::shared());
    if (const std::string problem = documentProblem(arguments[0]); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    installEngineHooks();
    ViewerApplication application(arguments[0], size, trace, std::move(popup));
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
