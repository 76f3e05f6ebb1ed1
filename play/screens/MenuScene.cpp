#include "play/screens/MenuScene.h"

#include "engine/core/base/Create.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/IntroSkipLayer.h"
#include "play/screens/SceneRouter.h"
#include "play/screens/WorldKeeper.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/gamedata/GameData.h"

#include <algorithm>
#include <memory>

namespace {

constexpr float kFadeSeconds = 3.0f;
constexpr float kLongestFrame = 5.0f / 60.0f;

void hideCursor() {
    if (engine::EGLView* view = engine::EGLView::existing())
        view->setCursorVisible(false);
}

} // namespace

MenuScene* MenuScene::create() {
    return engine::initAndAutorelease(new MenuScene, [](MenuScene* scene) { return scene->init(); });
}

bool MenuScene::init() {
    if (!Scene::init())
        return false;
    m_renderLayer = WorldRenderLayer::create();
    if (!m_renderLayer)
        return false;
    addChildWithZAndTag(m_renderLayer, 0, kRenderLayerTag);
    // The scene owns the world through its keeper until the loading scene takes it on.
    auto world = std::make_unique<World>(this, m_renderLayer, new LevelInfo(TimeOfDay::Night));
    m_world = world.get();
    WorldKeeper* keeper = WorldKeeper::create(std::move(world));
    if (!keeper)
        return false;
    addChildWithZAndTag(keeper, -1000, WorldKeeper::kTag);
    // A level that cannot be read leaves the world empty and still: the intro's frame time ends it.
    m_world->loadLevel(kIntroLevel);
    m_finishing = false;
    m_cuePlayed = false;
    m_skipCount = 0;
    m_frameTime = 0.0;
    scheduleUpdate();
    IntroSkipLayer* skip = IntroSkipLayer::create();
    if (!skip)
        return false;
    addChildWithZAndTag(skip, 0, kSkipLayerTag);
    return true;
}

void MenuScene::onEnter() {
    Scene::onEnter();
}

void MenuScene::onEnterTransitionFinished() {
    resetFrameTimer();
    Scene::onEnterTransitionFinished();
}

void MenuScene::update(float dt) {
    hideCursor();
    // A long frame (a stall, a clock that jumped) counts as five frames at most, as the world's own
    // steps do, so it never cuts the intro short.
    m_frameTime += std::min(dt, kLongestFrame);
    m_world->update(dt);
    m_camera.x = m_world->m_cameraPointX;
    m_camera.y = m_world->m_cameraPointY;
    m_camera.rotation = 0.0f;
    m_renderLayer->syncWithCamera(m_camera);
    if (GameData* data = GameData::instance()) {
        data->playVolume = static_cast<float>(m_world->m_tick + 120) / 2040.0f;
        data->updateSound();
    }
    if (m_world->m_tick >= kCueTick && !m_cuePlayed) {
        m_cuePlayed = true;
        playSoundEvent(kCue);
    }
    if (timeIsUp() && !m_finishing)
        finish();
}

bool MenuScene::timeIsUp() const {
    // A ten-thousandth of a second of slack: 720 float frames of a sixtieth must reach the end.
    return m_world->m_tick >= kEndTick || m_frameTime + 1e-4 >= kEndSeconds;
}

void MenuScene::addSkip() {
    ++m_skipCount;
    if (m_skipCount == kSkipsToEnd)
        finish();
}

void MenuScene::finish() {
    if (m_finishing || (!timeIsUp() && m_skipCount < kSkipsToEnd))
        return;
    m_finishing = true;
    prepareWorldForPlay();
    if (engine::Scene* next = SceneRouter::installed().goWithReveal(m_world, SceneKind::Game, true))
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(kFadeSeconds, next, engine::Color3B{0, 0, 0}));
}

void MenuScene::prepareWorldForPlay() {
    const int32_t avatars[4] = {0, -1, -1, -1};
    const int32_t none[4] = {-1, -1, -1, -1};
    m_world->setupPlayers(avatars, none, none);
    LevelInfo& info = *m_world->levelInfo();
    info.setMode(GameMode::SinglePlayer);
    info.setTimeOfDay(TimeOfDay::Dawn);
    info.setPackId(0);
    info.setLevelIndex(0);
    info.setRerun(false);
    info.setRerunOff(true);
    info.setUserLevel(false);
    info.setKeepLoadedLevel(false);
    SaveManager& save = SaveManager::instance();
    save.setIntroShown();
    save.setLastPack(0);
    save.setLastLevelIndex(0);
}
