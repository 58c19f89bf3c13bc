// An Xvfb server of a test's or benchmark's own, on a display number the
// server picks itself (-displayfd), stopped when the object goes. Header
// only, so that benchmark programs can use it without the test library.
//
// The server must never outlive the program that started it, however the
// program ends (a signal, a crash, a failed assertion that skips the
// destructor): it is told to end (SIGTERM) when the thread that started it
// goes, so start it on a thread that lives as long as the display (the
// main thread). Nor may it hold any of the program's descriptors: its
// standard input and outputs are /dev/null and nothing else is inherited,
// or whoever reads the program's output (ctest, a pipe) would wait for the
// server to end too.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <poll.h>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb with one screen of width x height at 24 bits, and the
    // server's further arguments (say {"-extension", "MIT-SHM"} to leave an
    // extension out); false when it cannot be found or spawned or names no
    // display within 20 seconds.
    bool start(int width, int height, const std::vector<std::string>& serverArguments = {})
    {
        std::string program = pathOf("Xvfb");
        if (program.empty())
            return false;
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        int fds[2];
        if (null < 0 || pipe2(fds, O_CLOEXEC) != 0) {
            if (null >= 0)
                close(null);
            return false;
        }
        std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<const char*> argv = {"Xvfb", "-displayfd",     "3",         "-screen",
                                         "0",    geometry.c_str(), "-nolisten", "tcp"};
        for (const std::string& argument : serverArguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            // Only calls that are safe between fork and exec in a program
            // with threads. The end of the display number's pipe becomes
            // descriptor 3, /dev/null the standard ones, and nothing else
            // stays open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            int display = fcntl(fds[1], F_DUPFD, 10);
            int quiet = fcntl(null, F_DUPFD, 10);
            if (display < 0 || quiet < 0 || dup2(display, 3) != 3 || dup2(quiet, 0) != 0 || dup2(quiet, 1) != 1
                || dup2(quiet, 2) != 2)
                _exit(127);
            closefrom(4);
            execve(program.c_str(), const_cast<char**>(argv.data()), environ);
            _exit(127);
        }
        close(fds[1]);
        close(null);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        m_pid = pid;
        std::string number;
        pollfd poller{fds[0], POLLIN, 0};
        char c;
        while (poll(&poller, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        m_name = ":" + number;
        return !number.empty();
    }

    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The display name, ":<number>", once started.
    const std::string& name() const { return m_name; }
    // The server's process, 0 before start.
    pid_t pid() const { return m_pid; }

private:
    // The program's path on PATH (empty when it is on none).
    static std::string pathOf(const char* name)
    {
        const char* path = std::getenv("PATH");
        std::string directories = path ? path : "/usr/bin:/bin";
        for (size_t at = 0; at <= directories.size();) {
            size_t end = directories.find(':', at);
            if (end == std::string::npos)
                end = directories.size();
            std::string candidate = directories.substr(at, end - at);
            candidate = (candidate.empty() ? "." : candidate) + "/" + name;
            struct stat status;
            if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            at = end + 1;
        }
        return std::string();
    }

    pid_t m_pid = 0;
    std::string m_name;
};

// A Python script that decodes an xwd dump of the screen (standard input) and prints the RGB
// bytes of one rectangle, row by row, as hexadecimal.
inline std::string xwdRegionScript(int x, int y, int width, int height)
{
    return "import struct, sys\n"
           "data = sys.stdin.buffer.read()\n"
           "h = struct.unpack('>25I', data[:100])\n"
           "header, bpp, bpl, order = h[0], h[11], h[12], h[7]\n"
           "masks, colours = h[14:17], h[19]\n"
           "start = header + colours * 12\n"
           "def channel(value, mask):\n"
           "    return (value & mask) >> ((mask & -mask).bit_length() - 1)\n"
           "out = bytearray()\n"
           "x0, y0, w, hh = "
        + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " + std::to_string(height)
        + "\n"
          "step = bpp // 8\n"
          "for row in range(y0, y0 + hh):\n"
          "    for column in range(x0, x0 + w):\n"
          "        at = start + row * bpl + column * step\n"
          "        value = int.from_bytes(data[at:at + step], 'little' if order == 0 else 'big')\n"
          "        out += bytes(channel(value, mask) for mask in masks)\n"
          "sys.stdout.write(out.hex())\n";
}

} // namespace testsupport
