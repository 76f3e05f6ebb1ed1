#pragma once

#include "tests/support/GoldenImage.h"

// What the X server shows: the root window of the display that DISPLAY names, read over a connection
// of its own, as any other client of the server would see it (the windows as the server has them,
// not a GL context's buffers). Xlib stays inside the source file: its macros clash with other headers.
namespace golden {

// The whole screen. False, with the image untouched, when there is no display or its pixels are not
// true colour.
bool readScreen(Image& image);

// The region at (x, y) from the screen's top left; false, with the image untouched, as above or when
// the region is empty or does not lie wholly on the screen.
bool readScreen(Image& image, int x, int y, int width, int height);

} // namespace golden
