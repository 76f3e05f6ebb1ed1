#pragma once

#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include "engine/core/math/Size.h"

#include <cstdint>
#include <memory>
#include <string>

class World;
namespace engine {
class Scene;
}

// A menu screen drawn over its backdrop world at 1280 × 720 pixels (a design size of 1137.8 × 640
// points unless a test asks for another, as the game lays it out): the sample data's definitions, its
// texts behind the engine's localisation hooks, the global sheets and the menus' sheet, an empty save
// in a user folder of the test's own and the bloom off. A test makes the world at a time of day and
// shows the scene the loading scene would make for it; the fixture takes both down again in the one
// order the render state allows.
//
// Extras of a screen family go in through setUpScreens(), after everything above is in place, and
// come out in tearDownScreens(), once the scene, its world and the render state are gone.
class MenuSceneGlTest : public SceneGlTest {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 720;
    static constexpr float kDesignWidth = 1137.78f;
    static constexpr float kDesignHeight = 640.0f;

    explicit MenuSceneGlTest(engine::Size designSize = engine::Size(kDesignWidth, kDesignHeight))
        : SceneGlTest(kScreenWidth, kScreenHeight), m_designSize(designSize) {}
    ~MenuSceneGlTest() override;

    void SetUp() override;
    void TearDown() override;

    virtual void setUpScreens() {}
    virtual void tearDownScreens() {}

    // A world of its own at the time of day with a render layer, kept until show() hands it over
    // (null, and a failure, without a layer).
    World* makeWorld(int32_t timeOfDay);
    // Runs the scene (retained until the test ends) with the world made last, if any, handed to it
    // as the loading scene would, then the given number of frames.
    void show(engine::Scene* shown, int frames = 40);
    // Writes the picture of the last frame into the build folder for a person to look at.
    void writePicture(const std::string& name);

    // The sample data folder, with the trailing slash.
    static std::string sampleFolder();

    std::unique_ptr<GameDataFolder> data;
    std::unique_ptr<World> made;
    engine::Scene* scene = nullptr;
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};

private:
    engine::Size m_designSize;
    int32_t m_savedBloom = 0;
};
