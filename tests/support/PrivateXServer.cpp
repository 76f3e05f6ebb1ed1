#include "tests/support/PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
PrivateXServer* g_server = nullptr;
}

PrivateXServer& PrivateXServer::start(int width, int height) {
    if (!g_server) {
        g_server = new PrivateXServer(width, height);
        // Registered before SDL starts, so it runs after SDL's own exit handler has closed the display.
        std::atexit(&PrivateXServer::stop);
    }
    return *g_server;
}

PrivateXServer::PrivateXServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(fds[1]);
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        // -noreset: by default an X server starts afresh each time its last client leaves, and drops
        // the connections that arrive meanwhile; a test that opens and closes one connection after
        // another (the screen reader does, when no window is open) would lose some of them.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number, then a newline, once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (poll(&wait, 1, 20000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not start";
        return;
    }
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
}

void PrivateXServer::stop() {
    if (!g_server)
        return;
    if (g_server->m_pid > 0) {
        kill(g_server->m_pid, SIGTERM);
        waitpid(g_server->m_pid, nullptr, 0);
    }
    delete g_server;
    g_server = nullptr;
}

int runCommand(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
