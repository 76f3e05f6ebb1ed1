/*
 * Creates scenes that lead from one screen to another, carrying a target kind and the settings
 * that go with it. The factories write their own fields first and then call initCommon, which
 * checks the kind and records the world, the layer flag and the kind of the screen being left.
 * That last value comes from the director's running scene, so a loading scene has to be created
 * before it replaces that screen.
 */
#include "play/screens/LoadingScene.h"

#include "engine/core/base/Create.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "play/screens/GameScene.h"
#include "play/screens/SceneMakers.h"

namespace {

// The kinds a loading scene can build.
bool isTargetKind(int32_t kind) {
    // Kinds 8, 9 and 12 lie in the gaps and are refused, as are negative values and those above
    // 13. A new target has to be added here or initCommon turns it down.
    return (kind >= 0 && kind <= 7) || kind == 10 || kind == 11 || kind == 13;
}

} // namespace

LoadingScene* LoadingScene::create(World* world, int32_t kind, bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        return s->initCommon(world, kind, showLayer, showLayer, false);
    });
}

LoadingScene* LoadingScene::createForLevel(World* world, int32_t kind, GameSetup setup, bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_setup = setup;
        // A pack id of 0 or below gives index 0, so -1 becomes 0 while 5 stays 5; m_setup keeps
        // the id unchanged.
        s->m_index = setup.packId > 0 ? setup.packId : 0;
        return s->initCommon(world, kind, showLayer, showLayer, false);
    });
}

LoadingScene* LoadingScene::createForLevelList(World* world, int32_t kind, int32_t index, int32_t secondIndex,
                                               const GameSetup& setup, bool showLayer, bool plain) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_index = index;
        s->m_secondIndex = secondIndex;
        s->m_setup = setup;
        return s->initCommon(world, kind, showLayer, !plain, false);
    });
}

LoadingScene* LoadingScene::createWithIndex(World* world, int32_t kind, int32_t index, const GameSetup& setup,
                                            bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_index = index;
        s->m_setup = setup;
        return s->initCommon(world, kind, showLayer, true, false);
    });
}

LoadingScene* LoadingScene::createForLevelPacks(World* world, int32_t index, bool showLayer) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        // The index is stored as given, without the lower bound of 0 that createForLevel applies.
        s->m_index = index;
        return s->initCommon(world, 3, showLayer, true, false);
    });
}

LoadingScene* LoadingScene::createForCredits(World* world) {
    return engine::initAndAutorelease(
        new LoadingScene, [&](LoadingScene* s) { return s->initCommon(world, 7, true, false, false); });
}

LoadingScene* LoadingScene::createForMainMenuPage(World* world) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_menuPage = 20;
        // Passing false for showLayer leaves m_showLoadingLayer off, where createForCredits turns
        // it on.
        return s->initCommon(world, 1, false, false, false);
    });
}

LoadingScene* LoadingScene::createWithReveal(World* world, int32_t kind, bool slow) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_slowReveal = slow;
        return s->initCommon(world, kind, true, !slow, false);
    });
}

LoadingScene* LoadingScene::createForCurrentLevel() {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        // The world is looked up when the factory runs and m_world keeps that pointer, so a later
        // change of instance is not followed.
        return s->initCommon(World::instance(), 0, true, true, false);
    });
}

LoadingScene* LoadingScene::createForMainMenu(int32_t returnTarget) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_returnTarget = returnTarget;
        return s->initCommon(World::instance(), 11, true, true, true);
    });
}

LoadingScene* LoadingScene::createForCommunity(World* world, int32_t page, bool showLayer, bool layerContent) {
    return engine::initAndAutorelease(new LoadingScene, [&](LoadingScene* s) {
        s->m_communityPage = page;
        return s->initCommon(world, 10, showLayer, layerContent, false);
    });
}

int32_t LoadingScene::currentSceneKind() {
    const engine::Scene* running = engine::Director::instance()->getRunningScene();
    // With no running scene the answer is 0, which a caller cannot tell from a running scene of
    // kind 0.
    if (!running) {
        return 0;
    }
    // Calling an empty std::function throws, so the maker is tested first.
    if (SceneMakers::kindOfScene) {
        const int32_t kind = SceneMakers::kindOfScene(running);
        if (kind >= 0) {
            return kind;
        }
    }
    return 0;
}

bool LoadingScene::initCommon(World* world, int32_t kind, bool showLayer, bool, bool) {
    // The kind is tested only once Scene::init succeeds. Either failure returns before the members
    // below are written: kind 7 goes on, kind 12 stops here.
    if (!Scene::init() || !isTargetKind(kind)) {
        return false;
    }
    m_targetKind = kind;
    m_world = world;
    m_showLoadingLayer = showLayer;
    m_sourceKind = currentSceneKind();
    return true;
}

LoadingScene::~LoadingScene() = default;

LoadingLayer* LoadingScene::loadingLayer() const {
    return nullptr;
}

void LoadingScene::update(float) {}

void LoadingScene::onEnter() {
    Scene::onEnter();
}

void LoadingScene::onExit() {
    Scene::onExit();
}

void LoadingScene::onEnterTransitionFinished() {
    onEnterTransitionDidFinish();
}

void LoadingScene::onEnterTransitionDidFinish() {
    // The explicit Scene:: call reaches the base version directly; an unqualified one would land
    // in the override above, which calls this method, and recurse without end.
    Scene::onEnterTransitionFinished();
}

void LoadingScene::leaveToMenu() {}

bool LoadingScene::fetchOnlineLevelFile() {
    return false;
}

void LoadingScene::playUserLevel() {}

void LoadingScene::playOnlinePackLevel() {}

void LoadingScene::onLevelDataReceived(OnlineLevel&) {}

void LoadingScene::onLevelRated(OnlineLevel&) {}

void LoadingScene::onLevelFileReceived(OnlineLevel&) {}

void LoadingScene::onRequestFailed(int32_t, const HttpError&) {}

void LoadingScene::setContent(LevelStartContent*) {}
