/*
 * Builds a known world for the lobby tests before each one and takes it down afterwards. SetUp
 * fills state shared by the whole process (search paths, texts, the avatars document, sprite
 * frames, the sound hook, the player slot arrays), then runs an empty scene to which the tests add
 * their frames or lobby. Played sounds come back through the hook into a list, and helpers read
 * the device image and the director's next scene. Because the shared state outlives the fixture
 * object, TearDown undoes it while the object's members still exist.
 */
#pragma once

// The lobby and its frames over an avatar file of their own (characters marked for multiplayer and
// not, the eye colours "mp0" to "mp3"), the sample data's sheets, layouts and texts, in a director
// with a view of 1136 x 640 points and no window. The frames' sounds are recorded.
#include "tests/support/FileText.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SheetFrames.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "play/router/LoadingScene.h"
#include "services/controllers/PlayerSlots.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lobbytest {

// Ids 10, 12 and 14 are for multiplayer, at running indices 0, 2 and 4; 11 has no mark, 13 a zero.
inline const char* const kFixtureAvatars = R"(<avatars>
<avatar id="10" name="AVATAR_PIP" forMp="1" spritesheet="avatars/pip.plist"><normal>
  <body filename="avatars/pip-body.png"/>
  <eyes><normal><eye-bg filename="eyes/eyes-patch.png" posX="-6" posY="4" z="1"/><eye filename="eyes/eyes-round.png" posX="-6" posY="4" angle="10" z="2"/></normal></eyes>
  <wings_front filename="avatars/pip-wing.png" posX="-2" posY="2"/><wings_rear filename="avatars/pip-wing.png" posX="3" posY="3"/>
</normal></avatar>
<avatar id="11" name="AVATAR_WREN"><normal><body filename="avatars/pip-body.png"/></normal></avatar>
<avatar id="12" name="AVATAR_WREN" forMp="2"><normal><body filename="avatars/pip-body.png"/>
  <eyes><normal><eye filename="eyes/eyes-round.png"/><eye filename="eyes/eyes-round.png"/></normal></eyes>
</normal></avatar>
<avatar id="13" name="AVATAR_MOTH" forMp="0"><normal><body filename="avatars/pip-body.png"/></normal></avatar>
<avatar id="14" name="AVATAR_MOTH" forMp="1"><normal><body filename="avatars/pip-body.png"/></normal></avatar>
</avatars>
<colors><mp0 r="10" g="20" b="30"/><mp1 r="40" g="50" b="60"/><mp2 r="70" g="80"/><mp3 r="1" g="2" b="3"/></colors>
)";

inline std::string readText(const std::string& path) {
    return readFileText(path);
}

} // namespace lobbytest

class LobbyTest : public SceneGraphTest {
protected:
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;

    void SetUp() override {
        SceneGraphTest::SetUp();
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        const std::string texts = lobbytest::readText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
        // A failed load ends SetUp here and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(loadLocalizations(texts.data(), texts.size()));
        // The parser needs writable text and its nodes point into that buffer, so the constant is
        // copied into a member that lives as long as the parsed document.
        avatarsText = lobbytest::kFixtureAvatars;
        avatarsDocument.clear();
        avatarsDocument.parse<0>(avatarsText.data());
        for (const char* sheet :
             {"UI Assets/UI-Assets.plist", "obstacles/obstacles.plist", "eyes/eyes.plist"})
            addSheetFrames(sheet);
        // The hook is static and captures this fixture, so it must be reset before the fixture is
        // destroyed.
        MultiplayerCharacterSelectLayer::playSound = [this](int32_t id) { sounds.push_back(id); };
        clearSlots();
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        // A frame of zero length lets the director take up the scene without moving time on.
        frame(0.0f);
    }
    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        MultiplayerCharacterSelectLayer::playSound = nullptr;
        clearSlots();
        // Cleared here because the document still refers to avatarsText, which is destroyed with
        // the fixture.
        avatarsDocument.clear();
        resetLocalizations();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        engine::PoolManager::purge();
    }
    // Maps no input player to a frame: deviceFrameMap is indexed by player and holds a slot, with
    // -1 for none. The two flag arrays are indexed by slot.
    static void clearSlots() {
        deviceFrameMap.fill(-1);
        frameUsesKeyboard.fill(false);
        frameUsesKindFourController.fill(false);
        playerJoinCounter = 0;
    }

    // The frame of the device image in the frame's device box.
    static bool showsDevice(MultiplayerCharacterSelectLayer* frame, const char* name) {
        engine::Sprite* image = frame->deviceImage();
        engine::SpriteFrame* wanted = engine::SpriteFrameCache::instance()->findFrame(name);
        // A missing image or a name absent from the cache gives false, so a negative expectation
        // also passes on a misspelt name.
        return image && wanted && image->isFrameDisplayed(wanted);
    }

    // The loading scene the director goes to next, inside its fade; null when none.
    static LoadingScene* nextLoadingScene() {
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        // The loading scene is the one fading in, so the fade has to be unwrapped first.
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }
    static int32_t nextLoadingKind() {
        LoadingScene* next = nextLoadingScene();
        // -1 stands for no pending loading scene; backing out of the lobby, for example, gives 1.
        return next ? static_cast<int32_t>(next->targetKind()) : -1;
    }

    engine::Scene* scene = nullptr;
    std::string avatarsText;
    // Ids in the order played; tests clear the list between steps to see one press alone.
    std::vector<int32_t> sounds;
};
