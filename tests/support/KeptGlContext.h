#pragma once

// GL tests whose fixture calls this in its constructor share one window and GL context for the whole
// process instead of making a new one each: the software renderer spends a large part of a short GL
// test making a context and compiling its own code for the first draws in it. The context is made
// current again as the test's GlTest set-up takes it, with every piece of GL state the engine's GL
// table can change put back to the value a new context starts with, the window's buffers cleared and
// no GL error pending. It holds for the one test being set up only.
void useKeptGlContextInThisTest();
