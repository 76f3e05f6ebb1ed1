#include "app/standins/StandInScene.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/text/LabelBMFont.h"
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
    void onButtonDown(int, int button) override {
        if (button != 4 || m_started || !StandInScene::playFirstLevel)
            return;
        m_started = true;
        StandInScene::playFirstLevel();
    }

private:
    bool m_started = false;
};

} // namespace

StandInScene* StandInScene::create(const std::string& name, int32_t timeOfDay) {
    return engine::initAndAutorelease(new StandInScene,
                                      [&](StandInScene* s) { return s->initWithName(name, timeOfDay); });
}

bool StandInScene::initWithName(const std::string& name, int32_t timeOfDay) {
    if (!Scene::init())
        return false;
    m_name = name;
    m_timeOfDay = timeOfDay;
    engine::Size size = engine::engineWindowSize();
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile())) {
        label->setAnchorPoint(engine::Point(0.5f, 0.5f));
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(label);
    }
    // Until the level packs are built, their stand-in also starts play.
    if (name == "MainMenuScene" || name == "LevelPackScene") {
        if (engine::LabelBMFont* hint = engine::LabelBMFont::create("Enter: play", localizedFontFile())) {
            hint->setAnchorPoint(engine::Point(0.5f, 0.5f));
            hint->setScale(0.5f);
            hint->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f - 60.0f));
            addChild(hint);
        }
        if (PlayKeyLayer* keys = PlayKeyLayer::create())
            addChild(keys);
    }
    return true;
}

void StandInScene::onEnter() {
    Scene::onEnter();
    engine::engineLog("%s: this screen is not built yet; a stand-in shows its name.", m_name.c_str());
}

std::string standInName(const engine::Node* scene) {
    const auto* standIn = dynamic_cast<const StandInScene*>(scene);
    return standIn ? standIn->name() : std::string();
}
