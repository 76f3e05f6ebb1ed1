#include "app/LevelLaunchScene.h"

#include "app/LevelLaunch.h"
#include "app/splash/SplashScene.h"
#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "play/router/LoadingLayer.h"
#include "play/router/LoadingScene.h"
#include "services/levels/LevelDatabase.h"
#include "services/start/StartState.h"

namespace {

// The sheet of the loading layer's shredder and of the tips' pictures.
constexpr const char* kInterfaceSheet = "UI Assets/UI-Assets.plist";
// The loading scene's layer is its child of this tag.
constexpr int32_t kLoadingLayerTag = 0;

} // namespace

LevelLaunchScene* LevelLaunchScene::create(int32_t levelNumber) {
    return engine::initAndAutorelease(new LevelLaunchScene,
                                      [&](LevelLaunchScene* s) { return s->initWithLevel(levelNumber); });
}

LevelLaunchScene* LevelLaunchScene::createForEditor(std::vector<uint8_t> levelBytes, std::string levelName) {
    return engine::initAndAutorelease(new LevelLaunchScene, [&](LevelLaunchScene* s) {
        s->m_editor = true;
        s->m_editorLevel = std::move(levelBytes);
        s->m_editorLevelName = std::move(levelName);
        return s->initWithLevel(0);
    });
}

LevelLaunchScene::~LevelLaunchScene() {
    if (m_layer)
        m_layer->release();
}

bool LevelLaunchScene::initWithLevel(int32_t levelNumber) {
    if (!Scene::init())
        return false;
    m_levelNumber = levelNumber;
    {
        StartupStepTimer timer("launch: interface sheet");
        engine::SpriteFrameCache::instance()->addFramesFromFile(kInterfaceSheet);
    }
    LoadingLayer* layer = nullptr;
    {
        // No world exists yet: the tip is chosen without the level's record.
        StartupStepTimer timer("launch: loading layer");
        layer = LoadingLayer::create(true, false, nullptr, SceneKind::Game);
    }
    if (!layer)
        return false;
    addChildWithZAndTag(layer, 0, kLoadingLayerTag);
    layer->retain();
    m_layer = layer;
    scheduleUpdate();
    return true;
}

// Timed as the first frame is drawn, before the work that the next frame's updates do (ours, and any
// other callback that runs before ours) is counted as waiting for it.
void LevelLaunchScene::visit() {
    Scene::visit();
    if (m_firstFrameTimed)
        return;
    m_firstFrameTimed = true;
    if (startupEntryTime > 0.0)
        recordStartupStep("first level frame after entry", startupClockMilliseconds() - startupEntryTime);
}

void LevelLaunchScene::update(float) {
    // The first update comes before the first frame is drawn: the loads wait for the next one.
    if (m_handedOver || ++m_frames < 2)
        return;
    m_handedOver = true;
    preloadGameAssets();
    if (SplashServices::loadCommonGraphics)
        SplashServices::loadCommonGraphics();
    if (SplashServices::loadTimeOfDayGraphics)
        SplashServices::loadTimeOfDayGraphics(m_editor ? TimeOfDay::Dawn : timeOfDayOfLevel(m_levelNumber));
    engine::Scene* next = m_editor ? createEditorLaunchScene(m_editorLevel, m_editorLevelName)
                                   : createLevelScene(m_levelNumber);
    // The loading scene shows the layer already on screen in place of its own, which would come with
    // another tip. Kept uncleaned, the layer goes on counting its time shown in the new scene.
    if (auto* loading = dynamic_cast<LoadingScene*>(next); loading && loading->loadingLayer()) {
        loading->removeChildByTag(kLoadingLayerTag);
        removeChildWithCleanup(m_layer, false);
        loading->addChildWithZAndTag(m_layer, 0, kLoadingLayerTag);
    }
    engine::Director::instance()->replaceScene(next);
}
