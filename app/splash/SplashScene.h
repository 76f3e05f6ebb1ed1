#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/node/Scene.h"

#include <cstdint>
#include <functional>
#include <vector>

// The first scene of the process. On its first frame it prepares what later scenes need
// (preloadGameAssets), then shows three centred images from "splash_consoles.plist" one after the
// other (each: 0.25 s wait, 0.25 s fade in, 1.0 s hold, while the previous one fades out over
// 0.25 s): the maker's logo, the edition's logo and the title. The title stays; the next scene is
// chosen, and more than 0.75 s later, or at once after a touch or a button, a 1.0 s fade through
// black shows it: the main menu, or the intro while the save says it was not seen.
class SplashScene : public engine::Scene {
public:
    static SplashScene* create();
    bool init() override;
};

class SplashLayer : public engine::Layer {
public:
    static constexpr const char* kAtlas = "splash_consoles.plist";

    static SplashLayer* create();
    // Removes the atlas's frames and texture from the caches.
    ~SplashLayer() override;

    void update(float dt) override;
    bool init() override;
    void onEnter() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onButtonDown(int player, engine::PadButton button) override;

    // Steps of the sequence.
    void applyTimeOfDay();
    void showNextSplash();
    void goToNextScene();

    TimeOfDay timeOfDay = TimeOfDay::Dawn;
    std::vector<engine::Node*> images; // the items in showing order; retained until shown
    bool ready = false;
    engine::Scene* nextScene = nullptr; // retained
    float timer = 0.0f;
    int32_t imageIndex = 0;

private:
    void runPreload();
    // Reads the whole sheet and makes the edition's card and the title; the maker's card is the one
    // already shown, or (null) made from the sheet and shown now.
    void loadSheetItems(engine::Node* shownMaker);
    void removeFromParentCallback(engine::Node* node);
    std::vector<engine::Node*> m_held; // the items this layer keeps alive until it is destroyed
};

// The screens and services that the splash hands over to or prepares and that later parts of the
// game provide. Without an installed one the splash skips that step; without the scene makers it
// goes on to a StandInScene of the screen's name.
struct SplashServices {
    static inline std::function<engine::Scene*(TimeOfDay timeOfDay)> makeMainMenu;
    static inline std::function<engine::Scene*()> makeIntro;
    static inline std::function<bool(const engine::Scene* scene)> isIntro;
    static inline std::function<void()> loadCommonGraphics;
    static inline std::function<void(TimeOfDay timeOfDay)> loadTimeOfDayGraphics;
    static inline std::function<void()> preloadLayouts;
    static inline std::function<void()> registerPropertyHandlers;
    static inline std::function<void()> signIn;
};

// The one-time preparation: the sound, the edge ids, the physics shapes of the seven body lists,
// the obstacle definitions' root, the property handlers and the particle effects' lists. Each of
// its steps is timed into startupSteps().
void preloadGameAssets();

// The splash's time of day from the start's save and the level database.
TimeOfDay currentSplashTimeOfDay();

// For tests: the process flags back to their start (first frame to come, time of day not applied).
void resetSplashFlags();
