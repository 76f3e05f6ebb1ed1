/*
 * Shows a screen's name on an otherwise empty scene and, for some names, adds a key layer that
 * leads on into play or the editor. initWithName decides by name and page which hints and keys a
 * scene gets; the key layers are children, so they live and take input with it. Play starts
 * through the installed playFirstLevel, the editor through SceneRouter or the quick slot. Each key
 * layer acts once and ignores further presses.
 */
#include "app/standins/StandInScene.h"

#include "app/quickstart/QuickStart.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Color3B.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/World.h"
#include "play/screens/SceneRouter.h"
#include "services/localisation/Localisation.h"

namespace {

// Takes the menu's activate button (Enter and Space are bound to it) and starts play, once.
class PlayKeyLayer : public engine::Layer {
public:
    static PlayKeyLayer* create() {
        return engine::initAndAutorelease(new PlayKeyLayer, [](PlayKeyLayer* layer) {
            if (!layer->init())
                return false;
            layer->setKeypadEnabled(true);
            return true;
        });
    }
    void onButtonDown(int, engine::PadButton button) override {
        // While playFirstLevel is not installed a press is ignored without being used up, so a
        // later one still works.
        if (button != engine::PadButton::A || m_started || !StandInScene::playFirstLevel)
            return;
        // Set before the call, so presses that arrive while the next scene is fading in do not
        // start play again.
        m_started = true;
        StandInScene::playFirstLevel();
    }

private:
    bool m_started = false;
};

// Key codes as onKeyDown receives them.
constexpr int32_t kKeyL = 15;
constexpr int32_t kKeyN = 17;
constexpr float kEditorFadeSeconds = 1.0f;

// The editor's page: N opens the editor on a new level, L on the quick slot's level, in the world
// the community was asked for with; once.
class EditorPageKeyLayer : public engine::Layer {
public:
    static EditorPageKeyLayer* create(World* world) {
        return engine::initAndAutorelease(new EditorPageKeyLayer, [world](EditorPageKeyLayer* layer) {
            if (!layer->init())
                return false;
            layer->m_world = world;
            layer->setKeypadEnabled(true);
            return true;
        });
    }
    void onKeyDown(int, int keyCode) override {
        // Other keys leave m_taken alone, so only N or L uses up the one choice; after L, N no
        // longer works either.
        if (m_taken || (keyCode != kKeyN && keyCode != kKeyL))
            return;
        m_taken = true;
        if (keyCode == kKeyL) {
            openEditorQuickSlot(m_world);
            return;
        }
        openNewLevel(m_world);
    }

private:
    // No level is handed on to the editor: it starts on its new-level wizard.
    static void openNewLevel(World* world) {
        engine::Director* director = engine::Director::instance();
        engine::Scene* loading = SceneRouter::installed().goToEditor(world, std::nullopt, true);
        // Without a loading scene the page simply stays up.
        if (!loading || !director)
            return;
        director->replaceScene(
            engine::TransitionFade::createWithColor(kEditorFadeSeconds, loading, engine::Color3B{0, 0, 0}));
    }

    // A plain pointer handed down from createForCommunity; the world has to live as long as this
    // page can take a key.
    World* m_world = nullptr;
    bool m_taken = false;
};

} // namespace

StandInScene* StandInScene::create(const std::string& name, TimeOfDay timeOfDay) {
    // Page -1 never equals kEditorPage, so a scene made here gets no editor keys, even under the
    // name CommunityScene.
    return engine::initAndAutorelease(new StandInScene,
                                      [&](StandInScene* s) { return s->initWithName(name, timeOfDay, -1); });
}

StandInScene* StandInScene::createForCommunity(World* world, int32_t page) {
    return engine::initAndAutorelease(new StandInScene, [&](StandInScene* s) {
        // Has to precede initWithName, which passes m_world on to the editor's key layer; set
        // later, the layer would keep a null world.
        s->m_world = world;
        return s->initWithName("CommunityScene", TimeOfDay::None, page);
    });
}

void StandInScene::addHint(const std::string& text, float below) {
    const engine::Size size = engine::engineWindowSize();
    if (engine::LabelBMFont* hint = engine::LabelBMFont::create(text, localizedFontFile())) {
        hint->setAnchorPoint(engine::Point(0.5f, 0.5f));
        hint->setScale(0.5f);
        // The y axis points up, so subtracting moves the hint down from the name in the centre. In
        // a window 768 high, 60 puts it at 324 and 90 at 294.
        hint->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f - below));
        addChild(hint);
    }
}

bool StandInScene::initWithName(const std::string& name, TimeOfDay timeOfDay, int32_t page) {
    if (!Scene::init())
        return false;
    m_name = name;
    m_timeOfDay = timeOfDay;
    m_page = page;
    engine::Size size = engine::engineWindowSize();
    // The label is optional: if it cannot be made, the scene still initialises and its keys still
    // work.
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(label);
    }
    // Until the level packs are built, their stand-in also starts play.
    if (name == "MainMenuScene" || name == "LevelPackScene") {
        addHint("Enter: play", 60.0f);
        if (PlayKeyLayer* keys = PlayKeyLayer::create())
            addChild(keys);
    }
    // Until the community's editor page is built, its stand-in opens the editor.
    if (name == "CommunityScene" && page == kEditorPage) {
        addHint("N: new level", 60.0f);
        addHint("L: last level", 90.0f);
        if (EditorPageKeyLayer* keys = EditorPageKeyLayer::create(m_world))
            addChild(keys);
    }
    return true;
}

void StandInScene::onEnter() {
    Scene::onEnter();
    engine::engineLog("%s: this screen is not built yet; a stand-in shows its name.", m_name.c_str());
}

// The splash compares this name with "MenuScene" to tell the intro from the main menu when no
// isIntro is installed, so the names given to create matter beyond display. A null scene also
// gives an empty string.
std::string standInName(const engine::Node* scene) {
    const auto* standIn = dynamic_cast<const StandInScene*>(scene);
    return standIn ? standIn->name() : std::string();
}
