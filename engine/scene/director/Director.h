#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/base/TypeInfo.h"
#include "engine/core/math/Point.h"
#include "engine/core/math/Size.h"
#include "engine/core/runtime/TimeValue.h"

#include <cstdint>

namespace engine {

class Accelerometer;
class ActionManager;
class Array;
class EGLViewProtocol;
class KeypadDispatcher;
class LabelAtlas;
class Node;
class Scene;
class Scheduler;
class TouchDispatcher;

// The one object that owns the frame. It holds the scene stack and the running scene, the scheduler,
// the action manager, the touch and keypad dispatchers and the accelerometer, and runs one complete
// frame per call of its main loop: the scheduler's tick, the switch to a pending scene, projection,
// drawing, the buffer swap and the autorelease drain, then the wheel event, the delivery of the
// queued input events and the polling of the game controllers.
//
// A scene given to run, push or replace becomes pending and takes over at the start of the next
// drawn frame; until then the old scene keeps running. There is no pop: scenes are replaced.
//
// It serves the run loop's, the window's and the input queue's director hooks; once it is gone they
// do nothing.
class Director : public Object, public TypeInfo {
public:
    // Projection kinds.
    static constexpr int32_t kProjectionNone = -1;
    static constexpr int32_t kProjection2D = 0;
    static constexpr int32_t kProjection3D = 1;

    // The director, made and initialised on first use.
    static Director* instance();
    ~Director() override;

    virtual bool init();
    virtual void setFrameInterval(double seconds) = 0;
    virtual void stopFrameLoop() = 0;
    virtual void startFrameLoop() = 0;
    // One frame, with the given delta time or, for null, the time measured since the last frame.
    virtual void mainLoop(const float* fixedDeltaTime) = 0;
    virtual Scheduler* getScheduler() const;
    virtual void setScheduler(Scheduler* scheduler);
    virtual ActionManager* getActionManager() const;
    virtual void setActionManager(ActionManager* manager);
    virtual TouchDispatcher* getTouchDispatcher() const;
    virtual void setTouchDispatcher(TouchDispatcher* dispatcher);
    virtual KeypadDispatcher* getKeypadDispatcher() const;
    virtual void setKeypadDispatcher(KeypadDispatcher* dispatcher);
    virtual Accelerometer* getAccelerometer() const;
    // Takes ownership; the old accelerometer is deleted.
    virtual void setAccelerometer(Accelerometer* accelerometer);
    // Seconds of the current frame.
    virtual float getDeltaTime() const;

    uint32_t getClassTypeId() override;

    // The first scene: it goes onto the stack, becomes pending, and the frame loop starts.
    void runWithScene(Scene* scene);
    // Puts the scene on top of the stack; the current scene exits without cleanup.
    void pushScene(Scene* scene);
    // Replaces the top of the stack; the current scene exits with cleanup. Needs a scene run before.
    void replaceScene(Scene* scene);
    // The next frame shuts the director down instead of drawing.
    void end();

    Scene* getRunningScene() const { return m_runningScene; }
    Scene* getNextScene() const { return m_nextScene; }
    // Whether the scene being replaced gets its cleanup at the next switch.
    bool isSendCleanupToScene() const { return m_sendCleanupToScene; }
    Array* getScenesStack() const { return m_scenesStack; }

    // Installs the window view (owned; ended at shut-down).
    void setView(EGLViewProtocol* view);
    EGLViewProtocol* getView() const { return m_view; }
    void setProjection(int32_t kind);
    int32_t getProjection() const { return m_projection; }
    void setViewport();
    void setDepthTest(bool on);
    void setContentScaleFactor(float factor);
    float getContentScaleFactor() const { return m_contentScaleFactor; }
    // The next frame's delta time will be 0.
    void setNextDeltaTimeZero(bool zero) { m_nextDeltaTimeZero = zero; }
    // A node drawn above every scene.
    void setOverlayNode(Node* node);
    Node* getOverlayNode() const { return m_overlayNode; }
    // The view's design size in points; (0, 0) without a view.
    const Size& getWindowSize() const;
    // The view's frame size in pixels; (0, 0) without a view.
    void getFrameSize(uint32_t& width, uint32_t& height) const;
    // A point in design points with y downward, through the inverse of the current projection and
    // model-view matrices.
    Point convertViewToGL(const Point& point);
    void frameToDesign(float& x, float& y) const;
    float getTapRadius() const;
    // Wheel movement of the window; a frame turns the sum of its calls into one scroll event.
    void addScrollDelta(float x, float y, int32_t kind);

    double getFrameInterval() const { return m_frameInterval; }
    uint32_t getTotalFrames() const { return m_totalFrames; }
    // Whether each frame draws after its updates (the default). With drawing off a frame still runs
    // every update and scene change and counts itself, but leaves the screen as it was: for a driver
    // that steps many frames and looks at few of them.
    void setFrameDrawing(bool on) { m_frameDrawing = on; }
    bool isFrameDrawing() const { return m_frameDrawing; }
    // Draws the running scene as it stands and presents it, outside the frame loop: no update, no
    // scene change, no frame counted.
    void drawCurrentFrame();
    bool isDisplayStats() const { return m_displayStats; }
    // (Re)builds the three statistics labels over the built-in statistics image; they stay null when
    // the image does not decode. Run when the statistics are first shown after a view is installed.
    void createStatsLabel();

protected:
    Director() = default;

    void setDefaultValues();
    void drawScene(float deltaTime);
    float calculateDeltaTime();
    void setNextScene();
    // The scenes' draw between the clear and the swap.
    void visitScenes();
    void showStats();
    void releaseStatsLabels();
    void purgeDirector();
    // Queues the frame's summed wheel movement as one scroll event.
    void queueScrollEvent();
    static void pollControllers();

    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    TouchDispatcher* m_touchDispatcher = nullptr;
    KeypadDispatcher* m_keypadDispatcher = nullptr;
    Accelerometer* m_accelerometer = nullptr;
    float m_deltaTime = 0.0f;
    bool m_purgeAtNextFrame = false;
    EGLViewProtocol* m_view = nullptr;
    double m_frameInterval = 1.0 / 60.0;
    bool m_displayStats = false;
    bool m_statsLabelsDue = false; // the view changed: the labels are made anew when next shown
    float m_statsAccumulatedTime = 0.0f;
    float m_frameRate = 0.0f;
    uint32_t m_totalFrames = 0;
    bool m_frameDrawing = true;
    uint32_t m_framesSinceStatsUpdate = 0;
    float m_secondsPerFrame = 0.0f;
    // The statistics labels (retained; null without the statistics image).
    LabelAtlas* m_fpsLabel = nullptr;
    LabelAtlas* m_secondsPerFrameLabel = nullptr;
    LabelAtlas* m_drawCountLabel = nullptr;
    char m_statsText[32] = {};
    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    bool m_sendCleanupToScene = false;
    Array* m_scenesStack = nullptr;
    TimeValue m_lastFrameTime;
    bool m_nextDeltaTimeZero = false;
    int32_t m_projection = kProjectionNone;
    float m_contentScaleFactor = 1.0f;
    float m_wheelX = 0.0f;
    float m_wheelY = 0.0f;
    int32_t m_wheelKind = -1;
    Node* m_overlayNode = nullptr;
};

// Installs the engine's hooks: the run loop, the window, the touches and the input queue reach the
// director through them, and nodes, layers, sprites and labels reach its services (a query makes
// the director on first use, as Director::instance does). Run once at start-up, before the first
// node; the director runs it again when it is made. The game's controller poll, the menus' pad
// focus and the display settings are installed beside it by whoever owns them.
void installEngineHooks();

} // namespace engine
