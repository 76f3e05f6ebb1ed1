#include "app/LevelLaunchScene.h"

#include "app/LevelLaunch.h"
#include "app/splash/SplashScene.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "services/levels/LevelDatabase.h"
#include "services/start/StartState.h"

#include <algorithm>

namespace {

// The sky of each time of day (dawn, day, dusk, night), as the first frame shows it.
constexpr engine::Color4B kSkyColours[4] = {
    {238, 178, 140, 255},
    {124, 182, 232, 255},
    {214, 120, 96, 255},
    {24, 32, 70, 255},
};

} // namespace

LevelLaunchScene* LevelLaunchScene::create(int32_t levelNumber) {
    return engine::initAndAutorelease(new LevelLaunchScene,
                                      [&](LevelLaunchScene* s) { return s->initWithLevel(levelNumber); });
}

bool LevelLaunchScene::initWithLevel(int32_t levelNumber) {
    if (!Scene::init())
        return false;
    m_levelNumber = levelNumber;
    const int32_t timeOfDay = std::clamp(timeOfDayOfLevel(levelNumber), 0, 3);
    const engine::Size size = engine::Director::instance()->getWindowSize();
    if (engine::LayerColor* sky =
            engine::LayerColor::createWithSize(kSkyColours[timeOfDay], size.width, size.height))
        addChild(sky);
    scheduleUpdate();
    return true;
}

void LevelLaunchScene::update(float) {
    // The first update comes before the first frame is drawn: the loads wait for the next one.
    if (m_handedOver || ++m_frames < 2)
        return;
    m_handedOver = true;
    if (startupEntryTime > 0.0)
        startupSteps().push_back(
            {"first level frame after entry", startupClockMilliseconds() - startupEntryTime});
    preloadGameAssets();
    if (SplashServices::loadCommonGraphics)
        SplashServices::loadCommonGraphics();
    if (SplashServices::loadTimeOfDayGraphics)
        SplashServices::loadTimeOfDayGraphics(timeOfDayOfLevel(m_levelNumber));
    engine::Director::instance()->replaceScene(createLevelScene(m_levelNumber));
}
