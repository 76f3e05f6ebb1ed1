// A window with one menu for the end-to-end test of menus: two items side by side, tagged 1 and 2,
// each a coloured block of 160 × 80 points on a 640 × 480 window whose points are its pixels. Item 1
// covers window pixels (80..240, 200..280) and item 2 (400..560, 200..280), counted from the top left.
// Each activation prints "activated <tag>" on its own line at once. The program runs until it is
// closed or killed.

#include "engine/core/base/EngineHooks.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"

#include <cstdio>

using namespace engine;

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

class ActivationPrinter : public Object {
public:
    void activated(Object* item) {
        std::printf("activated %d\n", static_cast<int>(static_cast<Node*>(item)->getTag()));
        std::fflush(stdout);
    }
};

MenuItemSprite* block(const Color4B& color, ActivationPrinter* printer, int32_t tag) {
    LayerColor* image = LayerColor::createWithSize(color, 160.0f, 80.0f);
    MenuItemSprite* item = MenuItemSprite::create(image, nullptr, printer,
                                                  static_cast<MenuSelector>(&ActivationPrinter::activated));
    item->setTag(tag);
    return item;
}

class MenuWindowApplication : public Application {
public:
    bool onLaunchFinished() override {
        EGLView* view = EGLView::instance();
        view->setDesignSize(Size(kWidth, kHeight));
        Director* director = Director::instance();
        director->setView(view);
        director->setProjection(Director::kProjection2D);
        director->setFrameInterval(1.0 / 60.0);

        Scene* scene = Scene::create();
        Menu* menu = Menu::createWithItems(block(Color4B{200, 60, 60, 255}, &printer, 1),
                                           block(Color4B{60, 60, 200, 255}, &printer, 2), nullptr);
        // Centres 320 points apart: item 1 at x 160, item 2 at x 480, both at y 240.
        menu->arrangeHorizontally(160.0f);
        scene->addChild(menu);
        director->runWithScene(scene);
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}

    ActivationPrinter printer;
};

} // namespace

int main() {
    installEngineHooks();
    MenuWindowApplication application;
    EGLView* view = EGLView::instance();
    if (!view) {
        std::fprintf(stderr, "the window could not be opened\n");
        return 1;
    }
    view->setWindowTitle("Quillow menu test");
    view->setAspectRatio(static_cast<float>(kWidth) / static_cast<float>(kHeight));
    view->setFrameSizeAndCenter(kWidth, kHeight);
    const int result = application.run();
    view->end();
    return result;
}
