#pragma once

#include "engine/core/base/EngineHooks.h"
#include "engine/core/math/Rect.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "platform/Display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform {
struct Event;
class Window;
} // namespace platform

namespace engine {

// The program's one window with its GL context. The game draws into the drawing area, a rectangle
// of the frame size inside the window, centred; the rest of the window is black. Window events,
// keys, typed characters, the mouse, the wheel and touches arrive through staticWindowProc and become
// the engine's input. It also applies the display modes (fullscreen, windowed, custom resolution)
// and writes the resulting graphics settings back to the desktop configuration.
class EGLView : public EGLViewProtocol {
public:
    // What the key hook is called for (ViewKeyMessage).
    using enum ViewKeyMessage;
    // Called with the message, the key's virtual-key number (a character's code for characters) and 0.
    using KeyHook = ViewKeyHook;
    // Sets up GL for the new context: checks, entry points and the log lines about them.
    using GLLoader = bool (*)();

    // The widest shape the drawing area takes: 16:9.
    static constexpr float kWidestAspectRatio = 1.7777778f;

    // The view, made with its window and GL context on first use; null when that fails.
    static EGLView* instance();
    // The view when it is made already, without making one.
    static EGLView* existing();
    // Routes an event to the view, when there is one: mouse and touch to windowProc, everything else
    // to windowProcExtra.
    static void staticWindowProc(const platform::Event& event);
    // Replaces the GL set-up step (tests with a fake window); null restores the engine's own.
    static void setGLLoader(GLLoader loader);
    // The client size the next window is made at, once: the size the program is about to give it,
    // so that its GL context starts at the size of the first frame drawn. Without it a window is
    // made at a stand-in size (kStandInWindowSide square) and sized afterwards.
    static void setInitialWindowSize(int32_t width, int32_t height);
    static constexpr int32_t kStandInWindowSide = 1000;

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    // Before the first frame: when the window's size is no longer the one it had when its GL context
    // was made, one black frame is presented, after which the driver draws at the window's size.
    void prepareFrame() override;
    void setKeyboardState(bool) override {}

    virtual bool create();
    // The drawing area's events: the mouse's left button and touches.
    virtual void windowProc(const platform::Event& event);
    // The window's events: size and focus changes, close, keys, characters and the wheel.
    virtual void windowProcExtra(const platform::Event& event);
    // Gives the window the title and a client area of this size.
    virtual void resize(int32_t width, int32_t height);
    virtual void centerWindow();

    void setFrameSizeAndCenter(int32_t width, int32_t height);
    void setCursorVisible(bool visible);
    void setKeyHook(KeyHook hook) { m_keyHook = hook; }
    void setAspectRatio(float ratio) { m_aspectRatio = ratio; }
    // In fullscreen, or before one is set: the display's, at most 16:9.
    float getAspectRatio();
    // The size narrowed to the aspect ratio, at (0, 0).
    Rect fitToAspect(float width, float height);
    // The display's size, also before any window is made.
    static int32_t getDesktopWidth();
    static int32_t getDesktopHeight();
    platform::Window* getWindowHandle() const { return m_window.get(); }
    void toggleFullscreen(bool toFullscreen);
    bool enterFullscreen();
    bool setCustomResolution(int32_t width, int32_t height);
    void setVSync(bool on);
    // Shows and activates the window. Going fullscreen shows the window only once this has.
    void showWindow();
    // The drawing area in window pixels from the top left.
    platform::ScreenRect getDrawingArea() const;

    // The fit rule: a shape wider than the ratio gets the ratio's width; whenever the shape differs
    // from the ratio both sides are rounded up to whole pixels.
    static Rect fitToAspectRatio(float width, float height, float ratio);
    // Which border the user dragged, judged from the sizes before and after.
    enum class SizingEdge { Side, TopOrBottom, Corner };
    static SizingEdge sizingEdgeFor(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
    // The size after a drag of that border, with the aspect ratio kept: a side sets the height, the top
    // or bottom sets the width, a corner narrows whichever side is too long.
    static void keepAspectAfterDrag(SizingEdge edge, float ratio, float& width, float& height);

protected:
    EGLView();
    ~EGLView() override;
    void getDrawingAreaOffset(int32_t& x, int32_t& y) const override;

private:
    bool initGL();
    bool initFramebufferFunctions();
    // Fills the framebuffer entries from the names with this suffix; false without glGenFramebuffers.
    bool loadFramebufferFunctions(const char* suffix);
    void destroyWindow();
    void closeWindow();
    void onKeyDown(const platform::Event& event);
    void onKeyUp(const platform::Event& event);
    void onCharacter(uint32_t code, const char* bytes, int length);
    void onText(const platform::Event& event);
    void onWheel(const platform::Event& event);
    void onSizeChanged(int32_t width, int32_t height);
    void onMaximized();
    void onRestored();
    void onMouse(const platform::Event& event);
    void onFinger(const platform::Event& event);
    void decideCursor(bool pointerOverWindow, int32_t x, int32_t y);
    void storeWindowSize(int32_t width, int32_t height);
    void requestWindowSize(int32_t width, int32_t height);
    // The black frame of prepareFrame, also presented before the window is first shown.
    void presentIfDrawableStale();

    bool m_mouseCaptured = false;
    std::unique_ptr<platform::Window> m_window;
    KeyHook m_keyHook = nullptr;
    bool m_touchSupported = false;
    float m_aspectRatio = 0.0f;
    bool m_switchingFullscreen = false;
    bool m_cursorWanted = true;
    // Of each key held (by scancode): the keypad delegates' generation when its press came.
    std::unordered_map<int32_t, uint64_t> m_heldKeyGeneration;
    // The mode a custom resolution switched the display to, while it holds.
    std::optional<platform::DisplayMode> m_customMode;
    // The client size the view last gave the window, and the size of the last size change seen: a
    // change to any other size is the user dragging the border.
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    int32_t m_lastWidth = 0;
    int32_t m_lastHeight = 0;
    // The window's size when its GL context was made, and whether a frame has been presented since.
    int32_t m_contextWidth = 0;
    int32_t m_contextHeight = 0;
    bool m_presented = false;
    // Whether showWindow has shown the window.
    bool m_shown = false;
};

} // namespace engine
