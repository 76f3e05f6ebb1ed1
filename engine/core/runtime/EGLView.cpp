#include "engine/core/runtime/EGLView.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/MessageBox.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/input/KeyCodes.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/MouseInUse.h"
#include "engine/core/input/TextInputDispatcher.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/DisplaySettings.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace engine {

namespace {

// The installed display settings, or defaults kept in memory.
DisplaySettings* displaySettings() {
    static DisplaySettings defaults;
    DisplaySettings* installed = engineHooks().displaySettings;
    return installed ? installed : &defaults;
}

} // namespace

namespace {

EGLView* g_instance = nullptr;
// The view that window events go to: set once its creation succeeded, cleared by end.
EGLView* g_routedView = nullptr;
EGLView::GLLoader g_glLoader = nullptr;
// The size the next window is made at; zero for the stand-in size.
int32_t g_initialWidth = 0;
int32_t g_initialHeight = 0;

constexpr uint32_t kLeftButtonAlone = platform::buttonBit(platform::MouseLeft);

platform::Display& display() {
    return platform::windowSystem().display();
}

platform::DisplayMode desktopMode() {
    platform::DisplayMode mode;
    display().currentMode(mode);
    return mode;
}

// The length of the UTF-8 sequence that starts with this byte; 0 for a byte that starts none.
int utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

EGLView::EGLView() = default;

EGLView::~EGLView() = default;

EGLView* EGLView::instance() {
    if (!g_instance) {
        auto* view = new EGLView();
        if (!view->create()) {
            delete view;
            return nullptr;
        }
        g_instance = view;
        g_routedView = view;
    }
    return g_instance;
}

EGLView* EGLView::existing() {
    return g_instance;
}

void EGLView::setGLLoader(GLLoader loader) {
    g_glLoader = loader;
}

void EGLView::setInitialWindowSize(int32_t width, int32_t height) {
    const bool usable = width > 0 && height > 0;
    g_initialWidth = usable ? width : 0;
    g_initialHeight = usable ? height : 0;
}

void EGLView::staticWindowProc(const platform::Event& event) {
    switch (event.type) {
    case platform::EventType::ControllerAdded:
    case platform::EventType::ControllerRemoved:
    case platform::EventType::ControllerButtonDown:
    case platform::EventType::ControllerButtonUp:
        // Not the window's: the game's controllers take them, with or without a window.
        if (engineHooks().controllerEvent)
            engineHooks().controllerEvent(event);
        return;
    default:
        break;
    }
    EGLView* view = g_routedView;
    if (!view)
        return;
    switch (event.type) {
    case platform::EventType::MouseMotion:
    case platform::EventType::MouseButtonDown:
    case platform::EventType::MouseButtonUp:
    case platform::EventType::FingerDown:
    case platform::EventType::FingerMotion:
    case platform::EventType::FingerUp:
        view->windowProc(event);
        break;
    default:
        view->windowProcExtra(event);
        break;
    }
}

// Creation

bool EGLView::create() {
    if (m_window)
        return true;
    std::string error;
    const int32_t width = g_initialWidth > 0 ? g_initialWidth : kStandInWindowSide;
    const int32_t height = g_initialHeight > 0 ? g_initialHeight : kStandInWindowSide;
    g_initialWidth = 0;
    g_initialHeight = 0;
    m_window = platform::windowSystem().createWindow(m_viewName, width, height, error);
    if (!m_window)
        return false;
    m_window->getSize(m_lastWidth, m_lastHeight);
    m_requestedWidth = m_lastWidth;
    m_requestedHeight = m_lastHeight;
    bool ready = initGL();
    m_touchSupported = platform::windowSystem().supportsTouch();
    if (!ready) {
        m_window.reset();
        return false;
    }
    return true;
}

bool EGLView::initGL() {
    std::string error;
    if (!m_window->createGLContext(error)) {
        glLog("OpenGL set-up failed: no GL context for the window (%s)", error.c_str());
        showMessageBox("OpenGL error", error.c_str());
        return false;
    }
    // The loader reports its own failures, naming the step.
    GLLoader loader = g_glLoader ? g_glLoader : [] { return initGLFunctions(); };
    if (!loader() || !initFramebufferFunctions()) {
        resetGLFunctions();
        m_window->destroyGLContext();
        return false;
    }
    m_window->getSize(m_contextWidth, m_contextHeight);
    m_presented = false;
    // Vertex shaders set the size of points.
    gl.enable(GL_VERTEX_PROGRAM_POINT_SIZE);
    setVSync(displaySettings()->vsync);
    return true;
}

bool EGLView::initFramebufferFunctions() {
    if (glHasFramebuffers())
        return true;
    engineLog("OpenGL: glGenFramebuffers is NULL, try to detect an extension");
    const char* extensions = reinterpret_cast<const char*>(gl.getString(GL_EXTENSIONS));
    if (!extensions)
        extensions = "";
    const char* suffix = nullptr;
    if (std::strstr(extensions, "ARB_framebuffer_object")) {
        engineLog("OpenGL: ARB_framebuffer_object is supported");
        suffix = "";
    } else if (std::strstr(extensions, "EXT_framebuffer_object")) {
        engineLog("OpenGL: EXT_framebuffer_object is supported");
        suffix = "EXT";
    }
    if (suffix && loadFramebufferFunctions(suffix)) {
        setGLHasFramebuffers(true);
        return true;
    }
    // No entry points (or a driver that named the extension without giving them): render textures
    // would crash, so the view is not made.
    engineLog("OpenGL: No framebuffers extension is supported");
    engineLog("OpenGL: Any call to Fbo will crash!");
    glLog("OpenGL set-up failed: framebuffers: no glGenFramebuffers under the core, ARB or EXT names "
          "(extensions: %s)",
          extensions);
    showMessageBox("OpenGL error",
                   "No OpenGL framebuffer support. Please upgrade the driver of your video card.");
    return false;
}

bool EGLView::loadFramebufferFunctions(const char* suffix) {
    // An entry point the driver does not give keeps its no-op.
    auto load = [this, suffix](auto& entry, const char* name) {
        std::string full = std::string(name) + suffix;
        void* found = m_window->getProcAddress(full.c_str());
        if (found)
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(found);
        return found != nullptr;
    };
    bool present = load(gl.genFramebuffers, "glGenFramebuffers");
    load(gl.bindFramebuffer, "glBindFramebuffer");
    load(gl.deleteFramebuffers, "glDeleteFramebuffers");
    load(gl.framebufferTexture2D, "glFramebufferTexture2D");
    load(gl.checkFramebufferStatus, "glCheckFramebufferStatus");
    load(gl.genRenderbuffers, "glGenRenderbuffers");
    load(gl.bindRenderbuffer, "glBindRenderbuffer");
    load(gl.renderbufferStorage, "glRenderbufferStorage");
    load(gl.deleteRenderbuffers, "glDeleteRenderbuffers");
    load(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    load(gl.generateMipmap, "glGenerateMipmap");
    return present;
}

// Ending

void EGLView::end() {
    destroyWindow();
    if (g_routedView == this)
        g_routedView = nullptr;
    if (g_instance == this)
        g_instance = nullptr;
    delete this;
}

void EGLView::destroyWindow() {
    if (!m_window)
        return;
    if (m_mouseCaptured) {
        m_window->captureMouse(false);
        m_mouseCaptured = false;
    }
    m_window->destroyGLContext();
    // Destroying the window also gives the display back its own mode after a custom resolution.
    m_window.reset();
    m_customMode.reset();
    platform::windowSystem().events().postQuit(0);
}

void EGLView::closeWindow() {
    if (engineHooks().end)
        engineHooks().end();
    destroyWindow();
}

bool EGLView::isOpenGLReady() {
    return m_window && m_window->hasGLContext();
}

void EGLView::prepareFrame() {
    presentIfDrawableStale();
}

void EGLView::presentIfDrawableStale() {
    // A driver may go on drawing at the size the window had when the context was made until its first
    // swap (Mesa's software one does): when the window was made at a stand-in size and sized
    // afterwards, one black frame is presented first, so that the first frame drawn has the window's
    // size. A window made at its size (setInitialWindowSize) needs none.
    if (m_presented || !m_window || !m_window->hasGLContext())
        return;
    int32_t width = 0;
    int32_t height = 0;
    m_window->getSize(width, height);
    if (width == m_contextWidth && height == m_contextHeight)
        return;
    GLfloat savedColor[4] = {};
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, savedColor);
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.clearColor(savedColor[0], savedColor[1], savedColor[2], savedColor[3]);
    m_window->swapBuffers();
    m_presented = true;
}

void EGLView::swapBuffers() {
    if (!m_window)
        return;
    platform::ScreenRect area = getDrawingArea();
    int32_t width = 0;
    int32_t height = 0;
    m_window->getSize(width, height);
    if (area.width < width || area.height < height) {
        // Paint the bars beside the drawing area black, leaving the GL state as it was.
        GLint savedBox[4] = {};
        gl.getIntegerv(GL_SCISSOR_BOX, savedBox);
        GLfloat savedColor[4] = {};
        gl.getFloatv(GL_COLOR_CLEAR_VALUE, savedColor);
        bool scissorOn = gl.isEnabled(GL_SCISSOR_TEST) != GL_FALSE;
        if (!scissorOn)
            gl.enable(GL_SCISSOR_TEST);
        gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        int32_t bottom = height - area.y - area.height;
        const GLint bars[4][4] = {{0, 0, area.x, height},
                                  {area.x + area.width, 0, width - area.x - area.width, height},
                                  {0, 0, width, bottom},
                                  {0, height - area.y, width, area.y}};
        for (const auto& bar : bars) {
            if (bar[2] <= 0 || bar[3] <= 0)
                continue;
            gl.scissor(bar[0], bar[1], bar[2], bar[3]);
            gl.clear(GL_COLOR_BUFFER_BIT);
        }
        gl.clearColor(savedColor[0], savedColor[1], savedColor[2], savedColor[3]);
        gl.scissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
        if (!scissorOn)
            gl.disable(GL_SCISSOR_TEST);
    }
    m_window->swapBuffers();
    m_presented = true;
}

// Sizes and display modes

platform::ScreenRect EGLView::getDrawingArea() const {
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    getFrameSize(frameWidth, frameHeight);
    auto width = static_cast<int32_t>(frameWidth);
    auto height = static_cast<int32_t>(frameHeight);
    int32_t windowWidth = width;
    int32_t windowHeight = height;
    if (m_window)
        m_window->getSize(windowWidth, windowHeight);
    return {windowWidth > width ? (windowWidth - width) / 2 : 0,
            windowHeight > height ? (windowHeight - height) / 2 : 0, width, height};
}

void EGLView::getDrawingAreaOffset(int32_t& x, int32_t& y) const {
    platform::ScreenRect area = getDrawingArea();
    int32_t windowWidth = area.width;
    int32_t windowHeight = area.height;
    if (m_window)
        m_window->getSize(windowWidth, windowHeight);
    x = area.x;
    y = windowHeight > area.y + area.height ? windowHeight - area.y - area.height : 0;
}

void EGLView::showWindow() {
    if (!m_window)
        return;
    presentIfDrawableStale();
    m_window->show();
    m_shown = true;
}

void EGLView::resize(int32_t width, int32_t height) {
    if (!m_window)
        return;
    m_window->setTitle(m_viewName);
    requestWindowSize(width, height);
}

void EGLView::requestWindowSize(int32_t width, int32_t height) {
    m_requestedWidth = width;
    m_requestedHeight = height;
    m_window->setSize(width, height);
}

void EGLView::centerWindow() {
    if (!m_window)
        return;
    platform::ScreenRect area = display().usableBounds();
    int32_t width = 0;
    int32_t height = 0;
    m_window->getSize(width, height);
    int32_t x = area.x + (area.width - width) / 2;
    int32_t y = area.y + (area.height - height) / 2;
    m_window->setPosition(x > 0 ? x : area.x, y > 0 ? y : area.y);
}

void EGLView::setFrameSizeAndCenter(int32_t width, int32_t height) {
    setFrameSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    resize(width, height);
    centerWindow();
}

int32_t EGLView::getDesktopWidth() {
    return desktopMode().width;
}

int32_t EGLView::getDesktopHeight() {
    return desktopMode().height;
}

float EGLView::getAspectRatio() {
    if (m_aspectRatio == 0.0f || displaySettings()->mode == DisplaySettings::Fullscreen) {
        platform::DisplayMode desktop = desktopMode();
        float ratio = desktop.height > 0
                          ? static_cast<float>(desktop.width) / static_cast<float>(desktop.height)
                          : kWidestAspectRatio;
        m_aspectRatio = ratio < kWidestAspectRatio ? ratio : kWidestAspectRatio;
    }
    return m_aspectRatio;
}

Rect EGLView::fitToAspectRatio(float width, float height, float ratio) {
    float shape = width / height;
    if (shape != ratio) {
        if (shape > ratio)
            width = ratio * height;
        width = std::ceil(width);
        height = std::ceil(height);
    }
    return Rect(0.0f, 0.0f, width, height);
}

Rect EGLView::fitToAspect(float width, float height) {
    return fitToAspectRatio(width, height, getAspectRatio());
}

EGLView::SizingEdge EGLView::sizingEdgeFor(int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                                           int32_t newHeight) {
    bool widthChanged = newWidth != oldWidth;
    bool heightChanged = newHeight != oldHeight;
    if (widthChanged && !heightChanged)
        return SizingEdge::Side;
    if (heightChanged && !widthChanged)
        return SizingEdge::TopOrBottom;
    return SizingEdge::Corner;
}

void EGLView::keepAspectAfterDrag(SizingEdge edge, float ratio, float& width, float& height) {
    switch (edge) {
    case SizingEdge::Side:
        height = width / ratio;
        break;
    case SizingEdge::TopOrBottom:
        width = ratio * height;
        break;
    case SizingEdge::Corner:
        if (width / height > ratio)
            width = ratio * height;
        else if (ratio > width / height)
            height = width / ratio;
        break;
    }
}

bool EGLView::enterFullscreen() {
    if (!m_window)
        return false;
    int32_t formerWidth = 0;
    int32_t formerHeight = 0;
    m_window->getSize(formerWidth, formerHeight);
    // A shown window takes the display's size itself before it asks to cover the display: without a
    // window manager nothing else would resize it, and it would stay as small as it was while the
    // frame took the display's size. (A window not shown yet has been given that size already.)
    const bool sizedFirst = m_shown && !m_window->isFullscreen();
    if (sizedFirst) {
        const platform::DisplayMode cover = m_customMode ? *m_customMode : desktopMode();
        m_window->setPosition(0, 0);
        requestWindowSize(cover.width, cover.height);
    }
    bool changed = m_window->setFullscreen(m_customMode ? &*m_customMode : nullptr);
    if (!changed && sizedFirst) {
        // Refused: the window goes back to what it was, and so does nothing else.
        requestWindowSize(formerWidth, formerHeight);
        centerWindow();
        return false;
    }
    platform::DisplayMode desktop = desktopMode();
    // A window not shown yet stays hidden until the run loop shows it for its first frame: shown
    // here, at the start, it would stay black while the game sets itself up.
    if (m_shown)
        m_window->show();
    resize(desktop.width, desktop.height);
    // The frame is the size the window has now, at most 16:9 of it: a pillar box puts the drawing
    // area in the middle with black bars beside it.
    int32_t width = desktop.width;
    int32_t height = desktop.height;
    if (changed)
        m_window->getSize(width, height);
    auto frameWidth = static_cast<uint32_t>(width);
    auto frameHeight = static_cast<uint32_t>(height);
    if (height > 0 && static_cast<float>(width) / static_cast<float>(height) > kWidestAspectRatio) {
        Rect fitted = fitToAspect(static_cast<float>(width), static_cast<float>(height));
        frameWidth = static_cast<uint32_t>(fitted.size.width);
        frameHeight = static_cast<uint32_t>(fitted.size.height);
    }
    setFrameSize(frameWidth, frameHeight);
    return changed;
}

void EGLView::toggleFullscreen(bool toFullscreen) {
    if (!m_window)
        return;
    DisplaySettings* config = displaySettings();
    m_switchingFullscreen = true;
    if (toFullscreen) {
        if (enterFullscreen()) {
            // The size the window has now, covering the display.
            int32_t width = 0;
            int32_t height = 0;
            m_window->getSize(width, height);
            config->mode = DisplaySettings::Fullscreen;
            config->width = width;
            config->height = height;
            config->save();
        }
    } else {
        int32_t width = getDesktopWidth() / 2;
        int32_t height = getDesktopHeight() / 2;
        if (height > 0 && static_cast<float>(width) / static_cast<float>(height) > kWidestAspectRatio) {
            Rect fitted = fitToAspect(static_cast<float>(width), static_cast<float>(height));
            width = static_cast<int32_t>(fitted.size.width);
            height = static_cast<int32_t>(fitted.size.height);
        }
        bool restored = m_window->setWindowed();
        m_customMode.reset();
        m_window->setPosition(0, 0);
        requestWindowSize(width, height);
        m_window->show();
        m_window->restore();
        if (restored) {
            config->mode = DisplaySettings::Windowed;
            config->width = width;
            config->height = height;
            config->save();
            setFrameSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
            resize(width, height);
            centerWindow();
        }
    }
    m_switchingFullscreen = false;
}

bool EGLView::setCustomResolution(int32_t width, int32_t height) {
    platform::DisplayMode current;
    if (!display().currentMode(current)) {
        engineLog("Custom resolution %dx%d: the display's current mode could not be read", width, height);
        return false;
    }
    if (!display().hasMode(width, height)) {
        engineLog("Custom resolution %dx%d: the display does not offer this mode (it shows %dx%d at %d Hz)",
                  width, height, current.width, current.height, current.refreshRate);
        return false;
    }
    if (!m_window)
        return false;
    // A fullscreen mode of the window: the display gets its own mode back when the window leaves
    // fullscreen or goes, however the program ends.
    platform::DisplayMode wanted{width, height, current.refreshRate};
    if (!m_window->setFullscreen(&wanted))
        return false;
    m_customMode = wanted;
    return true;
}

void EGLView::setVSync(bool on) {
    if (!m_window || !m_window->setSwapInterval(on ? 1 : 0))
        return; // no swap control: the setting is not stored either
    DisplaySettings* config = displaySettings();
    config->vsync = on;
    config->save();
}

void EGLView::storeWindowSize(int32_t width, int32_t height) {
    DisplaySettings* config = displaySettings();
    config->width = width;
    config->height = height;
    config->save();
}

// Window events

void EGLView::windowProcExtra(const platform::Event& event) {
    if (!m_window)
        return;
    Application* application = Application::instance();
    switch (event.type) {
    case platform::EventType::WindowClose:
        closeWindow();
        break;
    case platform::EventType::WindowMinimized:
        if (application)
            application->onEnterBackground();
        break;
    case platform::EventType::WindowRestored:
        onRestored();
        break;
    case platform::EventType::WindowMaximized:
        onMaximized();
        break;
    case platform::EventType::WindowSizeChanged:
        onSizeChanged(event.width, event.height);
        break;
    case platform::EventType::WindowFocusLost:
        if (application)
            application->onEnterBackground();
        break;
    case platform::EventType::WindowFocusGained:
        if (application)
            application->onEnterForeground();
        break;
    case platform::EventType::KeyDown:
        onKeyDown(event);
        break;
    case platform::EventType::KeyUp:
        onKeyUp(event);
        break;
    case platform::EventType::TextInput:
        onText(event);
        break;
    case platform::EventType::MouseWheel:
        onWheel(event);
        break;
    default:
        break;
    }
}

void EGLView::onRestored() {
    int32_t width = 0;
    int32_t height = 0;
    m_window->getSize(width, height);
    setFrameSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (Application* application = Application::instance())
        application->onEnterForeground();
    m_requestedWidth = m_lastWidth = width;
    m_requestedHeight = m_lastHeight = height;
    storeWindowSize(width, height);
}

void EGLView::onMaximized() {
    int32_t width = 0;
    int32_t height = 0;
    m_window->getSize(width, height);
    Rect fitted = fitToAspect(static_cast<float>(width), static_cast<float>(height));
    auto fittedWidth = static_cast<int32_t>(fitted.size.width);
    auto fittedHeight = static_cast<int32_t>(fitted.size.height);
    setFrameSize(static_cast<uint32_t>(fittedWidth), static_cast<uint32_t>(fittedHeight));
    if (fittedWidth != width || fittedHeight != height) {
        requestWindowSize(fittedWidth, fittedHeight);
        centerWindow();
    }
    m_lastWidth = width;
    m_lastHeight = height;
    storeWindowSize(fittedWidth, fittedHeight);
}

void EGLView::onSizeChanged(int32_t width, int32_t height) {
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    m_window->getSize(currentWidth, currentHeight);
    if (currentWidth != width || currentHeight != height)
        return; // overtaken by a later change: its own event follows
    if (m_window->isFullscreen()) {
        // The window covers the display; the drawing area is at most 16:9 of it.
        auto frameWidth = static_cast<uint32_t>(width);
        auto frameHeight = static_cast<uint32_t>(height);
        if (height > 0 && static_cast<float>(width) / static_cast<float>(height) > kWidestAspectRatio) {
            Rect fitted = fitToAspect(static_cast<float>(width), static_cast<float>(height));
            frameWidth = static_cast<uint32_t>(fitted.size.width);
            frameHeight = static_cast<uint32_t>(fitted.size.height);
        }
        setFrameSize(frameWidth, frameHeight);
        m_lastWidth = width;
        m_lastHeight = height;
        storeWindowSize(width, height);
        return;
    }
    if (m_window->isMaximized()) {
        onMaximized();
        return;
    }
    if (width == m_requestedWidth && height == m_requestedHeight) {
        // The size the view asked for.
        setFrameSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        m_lastWidth = width;
        m_lastHeight = height;
        storeWindowSize(width, height);
        return;
    }
    // The user dragged a border: keep the aspect ratio by the border that moved.
    SizingEdge edge = sizingEdgeFor(m_lastWidth, m_lastHeight, width, height);
    auto keptWidth = static_cast<float>(width);
    auto keptHeight = static_cast<float>(height);
    keepAspectAfterDrag(edge, getAspectRatio(), keptWidth, keptHeight);
    setFrameSize(static_cast<uint32_t>(std::ceil(keptWidth)), static_cast<uint32_t>(std::ceil(keptHeight)));
    auto newWidth = static_cast<int32_t>(keptWidth);
    auto newHeight = static_cast<int32_t>(keptHeight);
    m_lastWidth = width;
    m_lastHeight = height;
    if (newWidth != width || newHeight != height) {
        requestWindowSize(newWidth, newHeight);
    } else {
        m_requestedWidth = width;
        m_requestedHeight = height;
    }
    storeWindowSize(newWidth, newHeight);
}

// Keys and characters

void EGLView::onKeyDown(const platform::Event& event) {
    bool numLock = (event.modifiers & platform::ModNumLock) != 0;
    // The window's own keys: Alt+Enter switches between fullscreen and windowed, Alt+F4 closes the
    // window; neither reaches the game. Every other key, Alt and the keys held with it included, does.
    if (isWindowKey(event.code, (event.modifiers & (platform::ModLeftAlt | platform::ModRightAlt)) != 0)) {
        if (event.code == scancode::kF4)
            closeWindow();
        else
            toggleFullscreen(displaySettings()->mode != DisplaySettings::Fullscreen);
        return;
    }
    // A held key repeats on the screen its press reached. Once the keypad delegates have changed
    // since (another screen or an overlay such as the pause menu takes the keys), its repeats go
    // nowhere until it is pressed again: a key held across a screen change must not act on the
    // screens that follow (Enter held on the main menu would open screen after screen, Escape
    // held in play would pause and resume by turns).
    if (!event.repeat) {
        m_heldKeyGeneration[event.code] = keypadDelegatesGeneration();
    } else {
        const auto held = m_heldKeyGeneration.find(event.code);
        if (held == m_heldKeyGeneration.end() || held->second != keypadDelegatesGeneration()) {
            *mouseInUseFlag() = false;
            return;
        }
    }
    if (!m_switchingFullscreen) {
        pushInputEvent(0, InputEvent::kKeyboard, InputEvent::kPress, keyCodeForScancode(event.code, numLock),
                       0.0f, 0.0f, false, event.modifiers);
        if (m_keyHook)
            m_keyHook(KeyHookKeyDown, virtualKeyForScancode(event.code, numLock), 0);
    }
    *mouseInUseFlag() = false;
    // The characters these keys type.
    if (event.code == scancode::kBackspace)
        onCharacter(8, nullptr, 0);
    else if (event.code == scancode::kEnter || event.code == scancode::kKeypadEnter)
        onCharacter(13, nullptr, 0);
}

void EGLView::onKeyUp(const platform::Event& event) {
    bool numLock = (event.modifiers & platform::ModNumLock) != 0;
    m_heldKeyGeneration.erase(event.code);
    if (isWindowKey(event.code, (event.modifiers & (platform::ModLeftAlt | platform::ModRightAlt)) != 0))
        return;
    pushInputEvent(0, InputEvent::kKeyboard, InputEvent::kRelease, keyCodeForScancode(event.code, numLock),
                   0.0f, 0.0f, false, event.modifiers);
    // Backspace's release is also the system's back key, after the key's own release: a screen that
    // deletes with Backspace sees the key, the others go back. While a text field has the keyboard,
    // Backspace only deletes: no screen behind the field goes back.
    const TextInputDispatcher* typing = TextInputDispatcher::instance();
    if (event.code == scancode::kBackspace && !(typing && typing->getReceiver()))
        pushInputEvent(-1, InputEvent::kSystem, 0, InputEvent::kBack, 0.0f, 0.0f, false);
    if (m_keyHook)
        m_keyHook(KeyHookKeyUp, virtualKeyForScancode(event.code, numLock), 0);
}

void EGLView::onCharacter(uint32_t code, const char* bytes, int length) {
    TextInputDispatcher* dispatcher = TextInputDispatcher::instance();
    if (code == 8) {
        if (dispatcher)
            dispatcher->dispatchDeleteBackward();
    } else if (code == 13) {
        if (dispatcher)
            dispatcher->dispatchInsertText("\n", 1);
    } else if (code >= 32 && dispatcher) {
        dispatcher->dispatchInsertText(bytes, length);
    }
    if (m_keyHook)
        m_keyHook(KeyHookCharacter, code, 0);
    *mouseInUseFlag() = false;
}

void EGLView::onText(const platform::Event& event) {
    // Characters typed with the left Alt held are system characters and go nowhere.
    if (event.modifiers & platform::ModLeftAlt)
        return;
    const char* text = event.text;
    size_t length = strnlen(text, sizeof event.text);
    for (size_t i = 0; i < length;) {
        auto lead = static_cast<unsigned char>(text[i]);
        int size = utf8SequenceLength(lead);
        bool whole = size > 0 && i + static_cast<size_t>(size) <= length;
        for (int k = 1; whole && k < size; ++k)
            whole = (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0u) == 0x80u;
        if (!whole) {
            ++i; // not the start of a whole character
            continue;
        }
        uint32_t code = size == 1 ? lead : lead & (0xFFu >> (size + 1));
        for (int k = 1; k < size; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3Fu);
        // Each character is inserted on its own, as its UTF-8 bytes; control characters are dropped.
        onCharacter(code, text + i, size);
        i += static_cast<size_t>(size);
    }
}

void EGLView::onWheel(const platform::Event& event) {
    // One notch is 120 units of wheel delta, each worth -0.1.
    auto delta = static_cast<int16_t>(std::lround(event.wheelY * 120.0f));
    // Only the vertical wheel scrolls: a sideways tilt, or a movement too fine for one unit, is not
    // the wheel being used (it would mark the mouse's player in use and end pad navigation).
    if (delta == 0)
        return;
    if (engineHooks().addScrollDelta)
        engineHooks().addScrollDelta(0.0f, static_cast<float>(delta * -0.1), 1);
}

// Mouse and touch

void EGLView::windowProc(const platform::Event& event) {
    if (!m_window)
        return;
    switch (event.type) {
    case platform::EventType::MouseMotion:
    case platform::EventType::MouseButtonDown:
    case platform::EventType::MouseButtonUp:
        onMouse(event);
        break;
    case platform::EventType::FingerDown:
    case platform::EventType::FingerMotion:
    case platform::EventType::FingerUp:
        onFinger(event);
        break;
    default:
        break;
    }
}

void EGLView::onMouse(const platform::Event& event) {
    // Mouse events the system made up from touch input: the touch itself arrives as a finger.
    if (m_touchSupported && event.fromTouch)
        return;
    platform::ScreenRect area = getDrawingArea();
    int id = 0;
    float x = event.x - static_cast<float>(area.x);
    float y = event.y - static_cast<float>(area.y);
    float value = 1.0f;
    switch (event.type) {
    case platform::EventType::MouseMotion:
        if (event.buttons == kLeftButtonAlone && m_mouseCaptured)
            handleTouchesMove(1, &id, &x, &y, &value);
        *mouseInUseFlag() = true;
        decideCursor(true, static_cast<int32_t>(event.x), static_cast<int32_t>(event.y));
        break;
    case platform::EventType::MouseButtonDown:
        if (event.code != platform::MouseLeft)
            break;
        if (m_touchDelegate && event.buttons == kLeftButtonAlone) {
            auto width = static_cast<float>(area.width);
            auto height = static_cast<float>(area.height);
            if (x >= 0.0f && x < width && height - y >= 0.0f && height - y < height) {
                m_window->captureMouse(true);
                m_mouseCaptured = true;
                handleTouchesBegin(1, &id, &x, &y, &value);
            }
        }
        *mouseInUseFlag() = true;
        break;
    case platform::EventType::MouseButtonUp:
        if (event.code == platform::MouseLeft && m_mouseCaptured) {
            handleTouchesEnd(1, &id, &x, &y, &value);
            if (m_window)
                m_window->captureMouse(false);
            m_mouseCaptured = false;
        }
        break;
    default:
        break;
    }
}

void EGLView::onFinger(const platform::Event& event) {
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    m_window->getSize(windowWidth, windowHeight);
    platform::ScreenRect area = getDrawingArea();
    int id = event.touchId;
    float x = event.x * static_cast<float>(windowWidth) - static_cast<float>(area.x);
    float y = event.y * static_cast<float>(windowHeight) - static_cast<float>(area.y);
    float value = 1.0f;
    switch (event.type) {
    case platform::EventType::FingerDown: {
        // Only a touch that starts on the drawing area counts; once started it is followed everywhere,
        // so that lifting the finger over a bar still frees its slot.
        auto width = static_cast<float>(area.width);
        auto height = static_cast<float>(area.height);
        if (x >= 0.0f && x < width && height - y >= 0.0f && height - y < height)
            handleTouchesBegin(1, &id, &x, &y, &value);
        break;
    }
    case platform::EventType::FingerMotion:
        handleTouchesMove(1, &id, &x, &y, &value);
        break;
    case platform::EventType::FingerUp:
        handleTouchesEnd(1, &id, &x, &y, &value);
        break;
    default:
        break;
    }
}

// Cursor

void EGLView::setCursorVisible(bool visible) {
    m_cursorWanted = visible;
    int32_t x = 0;
    int32_t y = 0;
    bool over = m_window && m_window->getMousePosition(x, y);
    decideCursor(over, x, y);
}

void EGLView::decideCursor(bool pointerOverWindow, int32_t x, int32_t y) {
    if (!m_window)
        return;
    if (!m_cursorWanted || !*mouseInUseFlag()) {
        m_window->showCursor(false);
        return;
    }
    if (!pointerOverWindow)
        return; // elsewhere the system's cursor shows
    int32_t width = 0;
    int32_t height = 0;
    m_window->getSize(width, height);
    if (x > 0 && x < width && y > 0 && y < height) {
        m_window->showCursor(true);
    }
}

} // namespace engine
