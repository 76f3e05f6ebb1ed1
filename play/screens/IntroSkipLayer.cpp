#include "play/screens/IntroSkipLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/runtime/EGLView.h"
#include "play/screens/MenuScene.h"

IntroSkipLayer* IntroSkipLayer::create() {
    return engine::initAndAutorelease(new IntroSkipLayer,
                                      [](IntroSkipLayer* layer) { return layer->init(); });
}

bool IntroSkipLayer::init() {
    if (!Layer::init())
        return false;
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-128);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    scheduleUpdate();
    return true;
}

void IntroSkipLayer::update(float) {
    if (engine::EGLView* view = engine::EGLView::existing())
        view->setCursorVisible(false);
}

bool IntroSkipLayer::onTouchBegan(engine::Touch*, void*) {
    countSkip();
    return true;
}

void IntroSkipLayer::onButtonDown(int, engine::PadButton button) {
    if (button == kFlyButton)
        countSkip();
}

void IntroSkipLayer::countSkip() {
    if (auto* intro = dynamic_cast<MenuScene*>(getParent()))
        intro->addSkip();
}
