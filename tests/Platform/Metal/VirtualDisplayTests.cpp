// The shared virtual X server helper when the program that started it ends
// without stopping it (a signal, a crash): the server must go too, and must
// not keep the program's output open, or whoever reads that output (ctest,
// a pipe) waits for ever. The program is this test binary itself, started
// again in a mode that only starts a display and waits.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "VirtualDisplay.h"

namespace virtualdisplaytests {

const char* const kChildVariable = "VISTRANE_VIRTUAL_DISPLAY_CHILD";

// In the child mode the program starts a display, writes "<name> <pid>"
// and a newline to its standard output and waits to be killed.
[[maybe_unused]] const bool s_childMode = [] {
    if (!std::getenv(kChildVariable))
        return false;
    static testsupport::VirtualDisplay display;
    if (!display.start(64, 48))
        _exit(3);
    std::string line = display.name() + " " + std::to_string(display.pid()) + "\n";
    if (write(1, line.data(), line.size()) != ssize_t(line.size()))
        _exit(4);
    for (;;)
        pause();
}();

// Reads from the descriptor until a newline, the end, or the deadline;
// `ended` tells whether the end of the stream was reached.
std::string readUntil(int fd, int milliseconds, bool stopAtNewline, bool* ended)
{
    std::string text;
    *ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        pollfd poller{fd, POLLIN, 0};
        if (left <= 0 || poll(&poller, 1, left) <= 0)
            return text;
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got <= 0) {
            *ended = got == 0;
            return text;
        }
        text += c;
        if (stopAtNewline && c == '\n')
            return text;
    }
}

bool displayAnswers(const std::string& name)
{
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

TEST(VirtualDisplayTest, TheServerEndsWithTheProgramThatStartedItAndKeepsNoneOfItsOutputOpen)
{
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::string variable = std::string(kChildVariable) + "=1";
        std::string display = std::string("DISPLAY=") + (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        char* const argv[] = {const_cast<char*>("virtual-display-child"), nullptr};
        char* const envp[] = {const_cast<char*>(variable.c_str()), const_cast<char*>(display.c_str()),
                              const_cast<char*>("PATH=/usr/local/bin:/usr/bin:/bin"), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);

        bool ended = false;
        std::string line = readUntil(fds[0], 20000, true, &ended);
        char name[64] = {};
        int server = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%63s %d", name, &server), 2) << "the child said: " << line;
        ASSERT_TRUE(displayAnswers(name));

        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);

        // Nobody is left writing to the child's output.
        readUntil(fds[0], 10000, false, &ended);
        EXPECT_TRUE(ended) << "the X server still holds the program's output";
        close(fds[0]);
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !displayAnswers(name);
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(gone) << "the X server outlived the program that started it";
        if (!gone)
            kill(server, SIGKILL);
    }
}

} // namespace virtualdisplaytests
