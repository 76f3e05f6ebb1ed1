/*
 * Runs the frames of the game and owns what they need: the scene stack, the scheduler, the action
 * manager and the input dispatchers. drawScene updates the scheduler, which also steps the
 * actions, then puts a pending scene in place, visits the running scene and swaps the buffers.
 * runWithScene, pushScene and replaceScene leave the new scene in m_nextScene; setNextScene makes
 * the change between update and drawing. The first call of instance() creates the director and
 * installs the hooks that other parts of the engine call. purgeDirector empties scenes, actions
 * and caches, and the destructor gives back the long-lived helpers.
 */
#include "engine/scene/director/Director.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/input/Accelerometer.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/math/Matrix4.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/director/DisplayLinkDirector.h"
#include "engine/scene/director/StatsImage.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/primitives/DrawingPrimitives.h"
#include "engine/scene/sprites/AnimationCache.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "engine/scene/text/LabelAtlas.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

namespace engine {

namespace {

// Set by instance() and cleared by the destructor; several hooks below test it.
Director* g_director = nullptr;

bool transitionRunning() {
    return g_director && g_director->getRunningScene() && g_director->getRunningScene()->isTransition();
}

float shaderTime() {
    // Counts frames times the nominal interval, not real time: 120 frames at 1/60 give 2 seconds,
    // however long they took.
    return g_director ? static_cast<float>(g_director->getTotalFrames() * g_director->getFrameInterval())
                      : 0.0f;
}

// The texture-cache key of the statistics glyphs.
constexpr const char* statsImageKey = "cc_fps_images";

} // namespace

// The hooks through which the run loop, the window, the touches and the input queue reach the
// director stay installed when the director goes (the run loop may be inside one of them at that
// moment) and then do nothing.
void installEngineHooks() {
    EngineHooks& hooks = engineHooks();
    hooks.mainLoop = [] {
        if (g_director)
            g_director->mainLoop(nullptr);
    };
    hooks.end = [] {
        if (g_director)
            g_director->end();
    };
    hooks.addScrollDelta = [](float x, float y, int kind) {
        if (g_director)
            g_director->addScrollDelta(x, y, kind);
    };
    hooks.convertViewToGL = [](const Point& point) {
        return g_director ? g_director->convertViewToGL(point) : point;
    };
    hooks.transitionRunning = &transitionRunning;
    hooks.shaderTime = &shaderTime;

    // These go through instance(), so a call without a director creates one; the view hook tests
    // the pointer and gives null instead.
    hooks.scheduler = [] { return Director::instance()->getScheduler(); };
    hooks.actionManager = [] { return Director::instance()->getActionManager(); };
    hooks.touchDispatcher = [] { return Director::instance()->getTouchDispatcher(); };
    hooks.keypadDispatcher = [] { return Director::instance()->getKeypadDispatcher(); };
    hooks.accelerometer = [] { return Director::instance()->getAccelerometer(); };
    hooks.windowSize = [] { return Director::instance()->getWindowSize(); };
    hooks.contentScaleFactor = [] { return Director::instance()->getContentScaleFactor(); };
    hooks.view = [] { return g_director ? g_director->getView() : nullptr; };
    hooks.projection = [] { return Director::instance()->getProjection(); };
    hooks.setProjection = [](int32_t kind) { Director::instance()->setProjection(kind); };
    hooks.setViewport = [] { Director::instance()->setViewport(); };

    // Removing the key hook needs no view (which may be gone at shut-down): with no accelerometer
    // hooked the installed hook does nothing.
    hooks.setViewKeyHook = [](ViewKeyHook hook) {
        if (!hook)
            return;
        if (EGLView* view = EGLView::instance())
            view->setKeyHook(hook);
    };
}

Director* Director::instance() {
    if (!g_director) {
        // The pointer is set before init runs, so code that init reaches gets this object from
        // instance() and does not create a second one.
        g_director = new DisplayLinkDirector();
        g_director->init();
    }
    return g_director;
}

Director::~Director() {
    // purgeDirector lets go of the running and the pending scene; what is given back here are the
    // labels, the overlay node and the objects made by init.
    releaseStatsLabels();
    if (m_overlayNode)
        m_overlayNode->release();
    if (m_scenesStack)
        m_scenesStack->release();
    if (m_scheduler)
        m_scheduler->release();
    if (m_actionManager)
        m_actionManager->release();
    if (m_touchDispatcher)
        m_touchDispatcher->release();
    if (m_keypadDispatcher)
        m_keypadDispatcher->release();
    delete m_accelerometer;
    // Matches the push at the end of init.
    PoolManager::instance()->pop();
    PoolManager::purge();
    if (g_director == this)
        g_director = nullptr;
}

void Director::setDefaultValues() {
    Configuration* configuration = Configuration::instance();
    m_frameInterval = 1.0 / configuration->getNumber("engine.fps", 60.0);
    m_displayStats = configuration->getBool("engine.display_fps", false);
    // A format name other than these three leaves the texture default as it is.
    const std::string format = configuration->getCString("engine.texture.pixel_format_for_png", "rgba8888");
    if (format == "rgba8888")
        Texture2D::setDefaultPixelFormat(TexturePixelFormat::RGBA8888);
    else if (format == "rgba4444")
        Texture2D::setDefaultPixelFormat(TexturePixelFormat::RGBA4444);
    else if (format == "rgba5551")
        Texture2D::setDefaultPixelFormat(TexturePixelFormat::RGB5A1);
    Texture2D::setPVRAlphaPremultiplied(
        configuration->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false));
}

bool Director::init() {
    setDefaultValues();

    m_runningScene = nullptr;
    m_nextScene = nullptr;
    m_overlayNode = nullptr;
    m_scenesStack = new Array();
    m_wheelX = m_wheelY = 0.0f;
    m_wheelKind = -1;
    m_statsAccumulatedTime = 0.0f;
    m_frameRate = 0.0f;
    m_totalFrames = m_framesSinceStatsUpdate = 0;
    m_lastFrameTime = TimeValue{};
    m_purgeAtNextFrame = false;
    m_view = nullptr;
    m_contentScaleFactor = 1.0f;

    m_scheduler = new Scheduler();
    m_actionManager = new ActionManager();
    // The action manager runs before every other per-frame update.
    m_scheduler->scheduleUpdateForTarget(m_actionManager, INT32_MIN, false);

    m_touchDispatcher = new TouchDispatcher();
    m_touchDispatcher->init();

    m_projection = kProjectionNone;

    m_keypadDispatcher = new KeypadDispatcher();
    m_accelerometer = new Accelerometer();

    PoolManager::instance()->push();
    installEngineHooks();
    return true;
}

Scheduler* Director::getScheduler() const {
    return m_scheduler;
}

void Director::setScheduler(Scheduler* scheduler) {
    if (scheduler != m_scheduler)
        assignRetained(m_scheduler, scheduler);
}

ActionManager* Director::getActionManager() const {
    return m_actionManager;
}

void Director::setActionManager(ActionManager* manager) {
    if (manager != m_actionManager)
        assignRetained(m_actionManager, manager);
}

TouchDispatcher* Director::getTouchDispatcher() const {
    return m_touchDispatcher;
}

void Director::setTouchDispatcher(TouchDispatcher* dispatcher) {
    if (dispatcher != m_touchDispatcher)
        assignRetained(m_touchDispatcher, dispatcher);
}

KeypadDispatcher* Director::getKeypadDispatcher() const {
    return m_keypadDispatcher;
}

void Director::setKeypadDispatcher(KeypadDispatcher* dispatcher) {
    assignRetained(m_keypadDispatcher, dispatcher);
}

Accelerometer* Director::getAccelerometer() const {
    return m_accelerometer;
}

void Director::setAccelerometer(Accelerometer* accelerometer) {
    // The director owns the accelerometer; without this check, setting the current one again would
    // keep a deleted pointer.
    if (accelerometer == m_accelerometer)
        return;
    delete m_accelerometer;
    m_accelerometer = accelerometer;
}

float Director::getDeltaTime() const {
    return m_deltaTime;
}

uint32_t Director::getClassTypeId() {
    // The readable name of the run-time type, "engine::Director", hashed once.
    static const uint32_t id = [] {
        int status = 0;
        // The name comes in a malloc'ed buffer, hence the free after hashing. If demangling fails,
        // the raw type name is hashed and free gets null.
        char* name = abi::__cxa_demangle(typeid(Director).name(), nullptr, nullptr, &status);
        uint32_t hash = classNameHash(status == 0 && name ? name : typeid(Director).name());
        std::free(name);
        return hash;
    }();
    return id;
}

// Scenes

void Director::runWithScene(Scene* scene) {
    if (!scene)
        return;
    m_scenesStack->addObject(scene);
    // A scene still pending from an earlier call gives its reference back.
    assignRetained(m_nextScene, scene);
    m_sendCleanupToScene = false;
    startFrameLoop();
}

void Director::pushScene(Scene* scene) {
    if (!scene)
        return;
    // The scene below stays on the stack, so it exits without cleanup.
    m_sendCleanupToScene = false;
    m_scenesStack->addObject(scene);
    assignRetained(m_nextScene, scene);
}

void Director::replaceScene(Scene* scene) {
    // With an empty stack there is no top to replace, and count() - 1 would be no index.
    if (!scene || m_scenesStack->count() == 0)
        return;
    // The replaced scene loses its place on the stack, so it is cleaned up when it leaves.
    m_sendCleanupToScene = true;
    m_scenesStack->replaceObjectAtIndex(m_scenesStack->count() - 1, scene);
    assignRetained(m_nextScene, scene);
}

void Director::end() {
    // Only a flag, so the frame that calls this can finish before the shut-down.
    m_purgeAtNextFrame = true;
}

// Going from scene A to B through a transition T takes two calls: the first releases A without an
// exit and enters T, the second exits T and makes B the running scene without entering it again.
void Director::setNextScene() {
    // Both are read before the pointers move, since the old scene may be destroyed by the release
    // below.
    const bool runningIsTransition = m_runningScene && m_runningScene->isTransition();
    const bool nextIsTransition = m_nextScene && m_nextScene->isTransition();
    if (m_runningScene) {
        // A transition coming in sends the old scene its exit itself.
        if (!nextIsTransition) {
            m_runningScene->onExitTransitionStarted();
            m_runningScene->onExit();
            if (m_sendCleanupToScene)
                m_runningScene->cleanup();
        }
        m_runningScene->release();
    }
    // The reference held by m_nextScene passes to m_runningScene, so nothing is retained here.
    m_runningScene = m_nextScene;
    m_nextScene = nullptr;
    // A transition going out has already entered its incoming scene.
    if (!runningIsTransition && m_runningScene) {
        m_runningScene->onEnter();
        m_runningScene->onEnterTransitionFinished();
    }
}

// The frame

float Director::calculateDeltaTime() {
    TimeValue now;
    readTimeOfDay(&now);
    // One delta of 0 on request; m_lastFrameTime still moves on below, so the gap is not counted
    // later either.
    if (m_nextDeltaTimeZero) {
        m_deltaTime = 0.0f;
        m_nextDeltaTimeZero = false;
    } else {
        // The parts are subtracted before the sum: from 10 s 900000 to 11 s 100000 gives -0.8 + 1
        // = 0.2 seconds. Subtracting first also keeps the numbers small enough for a float.
        m_deltaTime = static_cast<float>(now.microseconds - m_lastFrameTime.microseconds) / 1000000.0f +
                      static_cast<float>(now.seconds - m_lastFrameTime.seconds);
        // The clock may have been set back.
        if (m_deltaTime < 0.0f)
            m_deltaTime = 0.0f;
    }
    m_lastFrameTime = now;
    return m_deltaTime;
}

void Director::drawScene(float deltaTime) {
    m_deltaTime = deltaTime;
    drawCallCount = 0;
    // Before the scene change, so a scene requested by an action or update appears in this same
    // frame.
    if (m_scheduler)
        m_scheduler->update(deltaTime);
    // With drawing off, updates, scene changes and the frame count go on, but nothing is cleared,
    // visited or presented.
    if (!m_frameDrawing) {
        if (m_nextScene)
            setNextScene();
        ++m_totalFrames;
        return;
    }
    if (m_view)
        m_view->prepareFrame();
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_nextScene)
        setNextScene();
    visitScenes();
    ++m_totalFrames;
    if (m_view)
        m_view->swapBuffers();
    if (engineHooks().framePresented)
        engineHooks().framePresented();
    if (m_displayStats) {
        // Measured from the time calculateDeltaTime last read, so with that call before drawScene
        // it covers the update, the drawing and the swap.
        TimeValue now;
        readTimeOfDay(&now);
        m_secondsPerFrame = static_cast<float>(now.microseconds - m_lastFrameTime.microseconds) / 1000000.0f +
                            static_cast<float>(now.seconds - m_lastFrameTime.seconds);
    }
}

void Director::visitScenes() {
    selectMatrixStack(MatrixModeModelView);
    // setProjection loads new matrices into the model-view stack; the push and the pop at the end
    // keep the caller's matrix.
    pushMatrix();
    if (m_projection != kProjectionNone)
        setProjection(m_projection);
    if (m_runningScene)
        m_runningScene->visit();
    if (m_overlayNode)
        m_overlayNode->visit();
    if (m_displayStats)
        showStats();
    popMatrix();
}

// Draws the present state once more: no scheduler update, no scene change and no frame counted in
// m_totalFrames.
void Director::drawCurrentFrame() {
    drawCallCount = 0;
    if (m_view)
        m_view->prepareFrame();
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    visitScenes();
    if (m_view)
        m_view->swapBuffers();
}

void Director::showStats() {
    ++m_framesSinceStatsUpdate;
    m_statsAccumulatedTime += m_deltaTime;
    if (m_displayStats && m_statsLabelsDue && m_view) {
        // Cleared before the attempt, so labels that cannot be made are not tried again in the
        // next frame.
        m_statsLabelsDue = false;
        createStatsLabel();
    }
    if (m_displayStats && m_fpsLabel && m_secondsPerFrameLabel && m_drawCountLabel) {
        // The texts wait for half a second of accumulated time: 30 frames in 0.6 seconds show
        // 50.0.
        if (m_statsAccumulatedTime > 0.5f) {
            std::snprintf(m_statsText, sizeof m_statsText, "%.3f", static_cast<double>(m_secondsPerFrame));
            m_secondsPerFrameLabel->setText(m_statsText);
            m_frameRate = static_cast<float>(m_framesSinceStatsUpdate) / m_statsAccumulatedTime;
            m_framesSinceStatsUpdate = 0;
            m_statsAccumulatedTime = 0.0f;
            std::snprintf(m_statsText, sizeof m_statsText, "%.1f", static_cast<double>(m_frameRate));
            m_fpsLabel->setText(m_statsText);
            // Taken before the labels are visited, so it does not include their own draw calls.
            std::snprintf(m_statsText, sizeof m_statsText, "%4lu", static_cast<unsigned long>(drawCallCount));
            m_drawCountLabel->setText(m_statsText);
        }
        m_drawCountLabel->visit();
        m_fpsLabel->visit();
        m_secondsPerFrameLabel->visit();
    }
    drawCallCount = 0;
}

void Director::releaseStatsLabels() {
    for (LabelAtlas** label : {&m_fpsLabel, &m_secondsPerFrameLabel, &m_drawCountLabel})
        assignRetained(*label, static_cast<LabelAtlas*>(nullptr));
}

void Director::createStatsLabel() {
    if (m_fpsLabel || m_secondsPerFrameLabel || m_drawCountLabel) {
        releaseStatsLabels();
        TextureCache::instance()->removeTextureForKey(statsImageKey);
        FileUtils::instance()->purgeCachedEntries();
    }
    const TexturePixelFormat savedFormat = Texture2D::getDefaultPixelFormat();
    // Glyphs take 16 bits per pixel in this format; the setting is global, so the old one is put
    // back below.
    Texture2D::setDefaultPixelFormat(TexturePixelFormat::RGBA4444);
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageData(statsImagePng, static_cast<int>(statsImagePngSize), ImageType::Unknown))
        texture = TextureCache::instance()->addImageTexture(image, statsImageKey);
    image->release();
    // The default format is restored also when the image does not decode or upload.
    if (texture) {
        // Laid out for a height of 320: at 640 the factor is 2 and the labels stand at 0, 34 and
        // 68.
        const float factor = getWindowSize().height / 320.0f;
        auto makeLabel = [&](const char* text, float y) {
            LabelAtlas* label = LabelAtlas::create(text, texture, 12, 32, '.');
            // A missing label stays null, and showStats then shows none of the three.
            if (!label)
                return static_cast<LabelAtlas*>(nullptr);
            label->retain();
            label->setScale(factor);
            label->setPosition(Point(0.0f, y * factor));
            return label;
        };
        m_fpsLabel = makeLabel("00.0", 0.0f);
        m_secondsPerFrameLabel = makeLabel("0.000", 17.0f);
        m_drawCountLabel = makeLabel("000", 34.0f);
    }
    Texture2D::setDefaultPixelFormat(savedFormat);
}

void Director::queueScrollEvent() {
    // A positive kind is sent even without movement.
    if (m_wheelX == 0.0f && m_wheelY == 0.0f && m_wheelKind <= 0)
        return;
    // Kind 1 gives action 0, kind 2 gives action 1, the rest give 3.
    int32_t action = 3;
    if (m_wheelKind == 2)
        action = 1;
    else if (m_wheelKind == 1)
        action = 0;
    pushInputEvent(0, InputEvent::kScroll, action, 0, m_wheelX, m_wheelY, false);
    m_wheelX = m_wheelY = 0.0f;
    m_wheelKind = -1;
}

void Director::pollControllers() {
    if (engineHooks().controllerPoll)
        engineHooks().controllerPoll();
}

void Director::addScrollDelta(float x, float y, int32_t kind) {
    // Deltas are summed until queueScrollEvent takes them. A positive kind replaces the stored one
    // and a later 0 does not: kinds 1, 0 and 0 with x of 1, 2 and 3 give one event with action 0
    // and x 6.
    if (m_wheelKind == -1 || kind > 0)
        m_wheelKind = kind;
    m_wheelX += x;
    m_wheelY += y;
    // Using the wheel ends pad navigation.
    if (m_wheelKind == 1)
        resetPadFocus();
}

// View and projection

void Director::setView(EGLViewProtocol* view) {
    if (view == m_view)
        return;
    Configuration::instance()->gatherGPUInfo();
    if (m_view)
        m_view->end();
    m_view = view;
    // The statistics' labels are made for the new view when they are first shown: a start that
    // never shows them never decodes their picture or compiles their program.
    if (m_fpsLabel || m_secondsPerFrameLabel || m_drawCountLabel) {
        releaseStatsLabels();
        TextureCache::instance()->removeTextureForKey(statsImageKey);
        FileUtils::instance()->purgeCachedEntries();
    }
    m_statsLabelsDue = true;
    if (!m_view)
        return;
    setDepthTest(false);
    setProjection(m_projection);
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_view->setTouchDelegate(m_touchDispatcher);
    // Touches are let in last, when the view, the projection and the delegate are set.
    m_touchDispatcher->setDispatchEnabled(true);
}

void Director::setProjection(int32_t kind) {
    if (m_view) {
        m_view->setViewport();
        const Size& size = m_view->getDesignSize();
        const float w = size.width;
        const float h = size.height;
        if (kind == kProjection2D) {
            Matrix4 ortho;
            selectMatrixStack(MatrixModeProjection);
            loadIdentityMatrix();
            // The lower left is the origin and one unit is one design unit; depth from -1024 to
            // 1024 is kept.
            matrixOrthographic(&ortho, 0.0f, w, 0.0f, h, -1024.0f, 1024.0f);
            multiplyMatrix(&ortho);
            selectMatrixStack(MatrixModeModelView);
            loadIdentityMatrix();
        } else if (kind == kProjection3D) {
            // At this distance a 60 degree view covers about the design height at z = 0: a height
            // of 640 gives 553.3, and 2 * tan(30) * 553.3 is about 639.
            const float zEye = h / 1.1566f;
            Matrix4 perspective;
            selectMatrixStack(MatrixModeProjection);
            loadIdentityMatrix();
            if (matrixPerspective(&perspective, 60.0f, w / h, 0.1f, zEye * 2.0f))
                multiplyMatrix(&perspective);
            Matrix4 lookAt;
            Vector3 eye{w / 2.0f, h / 2.0f, zEye};
            Vector3 centre{w / 2.0f, h / 2.0f, 0.0f};
            Vector3 up{0.0f, 1.0f, 0.0f};
            selectMatrixStack(MatrixModeModelView);
            loadIdentityMatrix();
            // Looks straight at the middle of the design area, so the plane z = 0 nearly matches
            // the 2D projection.
            matrixLookAt(&lookAt, &eye, &centre, &up);
            multiplyMatrix(&lookAt);
        }
    }
    // Kept even without a view; setView applies it when one comes.
    m_projection = kind;
}

void Director::setViewport() {
    if (m_view)
        m_view->setViewport();
}

void Director::setDepthTest(bool on) {
    if (on) {
        gl.clearDepth(1.0);
        gl.enable(GL_DEPTH_TEST);
        // Equal depth passes, so among nodes at one depth the later drawn covers the earlier.
        gl.depthFunc(GL_LEQUAL);
    } else {
        gl.disable(GL_DEPTH_TEST);
    }
}

void Director::setContentScaleFactor(float factor) {
    if (factor != m_contentScaleFactor)
        m_contentScaleFactor = factor;
}

void Director::setOverlayNode(Node* node) {
    assignRetained(m_overlayNode, node);
}

const Size& Director::getWindowSize() const {
    static const Size none;
    return m_view ? m_view->getDesignSize() : none;
}

void Director::getFrameSize(uint32_t& width, uint32_t& height) const {
    width = 0;
    height = 0;
    if (m_view)
        m_view->getFrameSize(width, height);
}

Point Director::convertViewToGL(const Point& point) {
    Matrix4 projection;
    Matrix4 modelView;
    Matrix4 combined;
    Matrix4 inverse;
    getMatrix(MatrixModeProjection, &projection);
    getMatrix(MatrixModeModelView, &modelView);
    // Takes a point to clip space; its inverse takes the view point back.
    matrixMultiply(&combined, &projection, &modelView);
    const Size& size = getWindowSize();
    // The point comes back unchanged where no inverse exists or a size of 0 would be divided by.
    if (!matrixInverse(&inverse, &combined) || size.width == 0.0f || size.height == 0.0f)
        return point;
    // The clip depth of the origin, so the result lies on that plane.
    const float zClip = combined.m[14] / combined.m[15];
    // View y runs down and clip y runs up. In 960 by 640, the point (240, 160) becomes (-0.5,
    // 0.5); with the 2D projection and no further transform the result is (240, 480).
    Vector3 clip{2.0f * point.x / size.width - 1.0f, 1.0f - 2.0f * point.y / size.height, zClip};
    Vector3 result;
    vec3TransformCoord(&result, &clip, &inverse);
    return Point(result.x, result.y);
}

void Director::frameToDesign(float& x, float& y) const {
    if (m_view)
        m_view->frameToDesign(x, y);
}

float Director::getTapRadius() const {
    return m_view ? m_view->getTapRadius() : 0.0f;
}

// Shut-down

void Director::purgeDirector() {
    // First, so no scheduled update or touch reaches nodes while their scenes are torn down.
    m_scheduler->unscheduleAll();
    m_touchDispatcher->removeAllDelegates();
    if (m_runningScene) {
        m_runningScene->onExitTransitionStarted();
        m_runningScene->onExit();
        // Cleanup is sent whatever m_sendCleanupToScene says, because the stack is emptied below
        // as well.
        m_runningScene->cleanup();
        m_runningScene->release();
        m_runningScene = nullptr;
    }
    if (m_nextScene) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    m_scenesStack->removeAllObjects();
    // Actions started on nodes that never ran in a scene (a scene made for a change that did not
    // happen yet), and updates scheduled while the scenes left (a transition ends its incoming
    // scene's entry on its exit), hold their targets, which hold the action manager and the
    // scheduler in turn.
    m_actionManager->removeAllActions();
    m_scheduler->unscheduleAll();
    stopFrameLoop();
    // Before the texture cache goes, as the labels use a texture from it.
    releaseStatsLabels();

    purgeFontConfigurations();
    // The caches go after the scenes and labels that use them, the textures after the animations
    // and sprite frames.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    freeDrawingPrimitives();
    ShaderCache::purge();
    FileUtils::purgeFileUtils();
    Configuration::purge();
    // Forgets the remembered GL state, so that the next use sets it anew.
    glStateInvalidate();

    if (m_view) {
        // Last, so the GL objects above are freed while the view still exists.
        m_view->end();
        m_view = nullptr;
    }
}

} // namespace engine
