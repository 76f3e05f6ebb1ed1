#pragma once

// Sends the X window the window manager's close request (WM_DELETE_WINDOW), as its close button
// does. Kept apart from the tests: Xlib's macros clash with other headers.
bool requestWindowClose(unsigned long window);
