#include "app/AppDelegate.h"

#include "engine/core/DirectorHooks.h"
#include "engine/core/EGLView.h"
#include "engine/core/GL.h"

namespace {

void drawFrame() {
    engine::EGLView* view = engine::EGLView::instance();
    if (!view || !view->isOpenGLReady())
        return;
    view->setViewport();
    if (engine::gl.clearColor && engine::gl.clear) {
        engine::gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        engine::gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    view->swapBuffers();
}

} // namespace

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
    engine::DirectorHooks& director = engine::directorHooks();
    director.mainLoop = drawFrame;
    director.convertViewToGL = [](const engine::Point& point) {
        engine::EGLView* view = engine::EGLView::instance();
        float height = view ? view->getDesignSize().height : 0.0f;
        return engine::Point(point.x, height - point.y);
    };
    setFrameInterval(static_cast<double>(1.0f / 60.0f));
    return true;
}
