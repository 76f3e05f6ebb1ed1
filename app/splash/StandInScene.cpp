/*
 * Builds a scene that shows a screen's name in the middle of the window and logs each entry. The
 * name is stored before the label is tried, so standInName can report it even when no label could
 * be made.
 */
#include "app/splash/StandInScene.h"

#include "app/localisation/Localisation.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/scene/text/LabelBMFont.h"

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
    return true;
}

void StandInScene::onEnter() {
    Scene::onEnter();
    engine::engineLog("%s: this screen is not built yet; a stand-in shows its name.", m_name.c_str());
}

std::string standInName(const engine::Node* scene) {
    // The cast gives null for a null scene as well as for one of another type; both end in an
    // empty string.
    const auto* standIn = dynamic_cast<const StandInScene*>(scene);
    return standIn ? standIn->name() : std::string();
}
