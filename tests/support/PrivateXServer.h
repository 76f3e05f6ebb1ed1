#pragma once

#include <string>
#include <sys/types.h>

// An X server of this test process's own (Xvfb) with one screen of the given size, for tests that
// need a display of a particular shape or no other test's windows and input in the way. DISPLAY
// names it from then on, so SDL and xdotool in this process and its children use it. It stops when
// the process exits, after SDL has let go of it (ctest runs each test in a process of its own).
class PrivateXServer {
public:
    // Starts the server on first use; later calls return the same one whatever size they ask for.
    static PrivateXServer& start(int width, int height);

    bool isRunning() const { return m_pid > 0 && !m_display.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& display() const { return m_display; }

    // Stops the server now (a forked child that ends by _exit, without the exit's handlers, calls it).
    static void stop();

private:
    PrivateXServer(int width, int height);

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

// Runs a shell command (with DISPLAY as it is now) and returns its exit status, or -1.
int runCommand(const std::string& command);
