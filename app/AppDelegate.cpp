#include "app/AppDelegate.h"

#include "app/audio/SoundEvents.h"
#include "app/localisation/Localisation.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"

int AppDelegate::run() {
    int result = Application::run();
    // After Director::end the purge has already run, ended the view and so asked to quit; the
    // director is gone and the hooks do nothing. A closed window asked the director to end and
    // quit before its next frame: that frame, the purge, is run here.
    engine::EngineHooks& hooks = engine::engineHooks();
    if (hooks.end)
        hooks.end();
    if (hooks.mainLoop)
        hooks.mainLoop();
    return result;
}

bool AppDelegate::onLaunchFinished() {
    engine::EGLView* view = engine::EGLView::instance();
    if (!view)
        return false;
    // The design resolution: 640 points high, or 1137.78 points (640 × 16/9) wide on a frame narrower
    // than 16:9.
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    view->getFrameSize(frameWidth, frameHeight);
    if (frameWidth > 0 && frameHeight > 0) {
        float shape = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
        if (shape < engine::EGLView::kWidestAspectRatio)
            view->setDesignSize(engine::Size(640.0f * engine::EGLView::kWidestAspectRatio,
                                             640.0f * engine::EGLView::kWidestAspectRatio / shape));
        else
            view->setDesignSize(engine::Size(640.0f * shape, 640.0f));
    }
    // Layout labels show the texts and the font of the current language.
    engine::EngineHooks& hooks = engine::engineHooks();
    hooks.localizedText = [](const std::string& key) { return localizedText(key); };
    hooks.localizedFontFile = [] { return std::string(localizedFontFile()); };
    // A focus move in a menu plays the game's focus cue.
    hooks.playMenuFocusSound = [] { playMenuFocusSound(); };
    engine::Director* director = engine::Director::instance();
    director->setView(view);
    director->setProjection(engine::Director::kProjection2D);
    director->setFrameInterval(static_cast<double>(1.0f / 60.0f));
    // No screens exist yet: the director runs an empty scene.
    director->runWithScene(engine::Scene::create());
    return true;
}
