/*
 * Runs the set-up and the end of EGLView against a fake window system and a fake GL, whose
 * switches each case turns before it asks for the view. One test follows a view that succeeds, two
 * follow set-ups that fail at different steps, and the last covers framebuffer functions found
 * through an extension. Results are read from message boxes, log lines, window counters and the
 * global gl table. The boxes and logs are compared as whole lists, so an extra message fails a
 * case as surely as a missing one.
 */
#include "tests/support/FakeViewFixture.h"

using namespace engine;

namespace {

using SetUpTest = FakeViewTest;

TEST_F(SetUpTest, ViewIsMadeOnceWithAHiddenWindowAndGL) {
    ASSERT_NE(makeView(), nullptr);
    EXPECT_EQ(EGLView::instance(), view);
    EXPECT_EQ(system.windowsCreated, 1u);
    EXPECT_EQ(system.window->title, "EngineWin32");
    EXPECT_EQ(system.window->width, 1000);
    EXPECT_FALSE(system.window->shown);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(FakeGL::enabled, (std::vector<GLenum>{GL_VERTEX_PROGRAM_POINT_SIZE}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(log.empty());

    // Ending the view destroys its window and posts a single Quit event, which the drained queue
    // must show with nothing beside it.
    view->end();
    view = nullptr;
    EXPECT_EQ(system.windowsDestroyed, 1u);
    std::vector<platform::Event> posted = drainEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, platform::EventType::Quit);
}

TEST_F(SetUpTest, FailuresLeaveNoViewAndNoWindow) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> boxes;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"no window", [this] { system.failWindows = true; }, {}, {}},
        {"no GL context",
         [this] {
             // The hook gets the fake window before a context is asked of it; its error text must
             // come back inside the message box.
             system.prepareWindow = [](platform::FakeWindow& window) { window.contextError = "no visual"; };
         },
         {"OpenGL error: no visual"},
         {}},
        {"the GL checks fail", [] { FakeGL::loaderSucceeds = false; }, {}, {}},
        {"no framebuffers at all",
         [] {
             FakeGL::coreFramebuffers = false;
             FakeGL::extensions = "GL_ARB_multitexture";
         },
         {"OpenGL error: No OpenGL framebuffer support. Please upgrade the driver of your video card."},
         {"OpenGL: glGenFramebuffers is NULL, try to detect an extension",
          "OpenGL: No framebuffers extension is supported", "OpenGL: Any call to Fbo will crash!"}},
        {"an extension named without its entry points",
         [] {
             // The extension is named but no entry point is provided for it, so the log first
             // reports it as supported and then ends like the case without extensions.
             FakeGL::coreFramebuffers = false;
             FakeGL::extensions = "GL_EXT_framebuffer_object";
         },
         {"OpenGL error: No OpenGL framebuffer support. Please upgrade the driver of your video card."},
         {"OpenGL: glGenFramebuffers is NULL, try to detect an extension",
          "OpenGL: EXT_framebuffer_object is supported", "OpenGL: No framebuffers extension is supported",
          "OpenGL: Any call to Fbo will crash!"}},
    };
    for (const Case& c : cases) {
        // The switches go back before arrange(), so that a case fails at its own step: with
        // failWindows left on from the first case, the later ones would never get as far as GL.
        system.failWindows = false;
        system.prepareWindow = nullptr;
        FakeGL::reset();
        boxes.clear();
        log.clear();
        c.arrange();
        // A failed set-up leaves nothing behind, so each call tries again from the start and one
        // test can run all the cases.
        EXPECT_EQ(EGLView::instance(), nullptr) << c.name;
        EXPECT_EQ(system.window, nullptr) << c.name;
        EXPECT_EQ(boxes, c.boxes) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
    EXPECT_TRUE(drainEvents().empty()); // a view that was never made posts no quit
}

// The GL log says which step of the view's set-up failed, and the table is the no-op one again.
TEST_F(SetUpTest, FailedStepsAreNamedInTheGLLog) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"no GL context",
         [this] {
             system.prepareWindow = [](platform::FakeWindow& window) { window.contextError = "no visual"; };
         },
         "OpenGL set-up failed: no GL context for the window (no visual)"},
        {"no framebuffers",
         [] {
             FakeGL::coreFramebuffers = false;
             FakeGL::extensions = "GL_ARB_multitexture";
         },
         "OpenGL set-up failed: framebuffers: no glGenFramebuffers under the core, ARB or EXT names "
         "(extensions: GL_ARB_multitexture)"},
    };
    // Static, so that the hook's lambda can reach it without a capture.
    static std::vector<std::string> glLines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.prepareWindow = nullptr;
        FakeGL::reset();
        glLines.clear();
        engineHooks().glLog = [](const char* text) { glLines.emplace_back(text); };
        c.arrange();
        EXPECT_EQ(EGLView::instance(), nullptr);
        EXPECT_EQ(glLines, std::vector<std::string>{c.logLine});
        // A different function in the table shows that the fake's entry points are no longer
        // installed after the failure.
        EXPECT_NE(gl.getString, &FakeGL::getString);
        EXPECT_FALSE(glHasFramebuffers());
    }
}

TEST_F(SetUpTest, FramebufferEntryPointsComeFromTheExtensionWithoutCoreOnes) {
    struct Case {
        const char* extensions;
        const char* entryPoint;
        const char* logLine;
    };
    const Case cases[] = {
        {"GL_ARB_framebuffer_object GL_EXT_framebuffer_object", "glGenFramebuffers",
         "OpenGL: ARB_framebuffer_object is supported"},
        {"GL_EXT_framebuffer_object", "glGenFramebuffersEXT", "OpenGL: EXT_framebuffer_object is supported"},
    };
    for (const Case& c : cases) {
        FakeGL::reset();
        // Set after reset(), which must not undo the choice of the case.
        FakeGL::coreFramebuffers = false;
        FakeGL::extensions = c.extensions;
        std::string entryPoint = c.entryPoint;
        // The window offers one entry point under the case's exact name: the ARB extension uses
        // the core name, the EXT one adds a suffix. The first case names both extensions and
        // expects only the ARB line, so ARB is tried first.
        system.prepareWindow = [entryPoint](platform::FakeWindow& window) {
            window.procNames = {entryPoint};
        };
        log.clear();
        ASSERT_NE(makeView(), nullptr) << c.extensions;
        EXPECT_NE(gl.genFramebuffers, nullptr);
        EXPECT_TRUE(glHasFramebuffers());
        EXPECT_EQ(log, (std::vector<std::string>{
                           "OpenGL: glGenFramebuffers is NULL, try to detect an extension", c.logLine}));
        // The view has to end here for the next case to go through the set-up again.
        view->end();
        view = nullptr;
    }
}

} // namespace
