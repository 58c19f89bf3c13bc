/*
 * Gives the test suites ways to capture log output, run child processes, limit memory, switch the
 * locale and inspect files and mappings. Once installTestLogOutputs has run, the default logger's
 * error lines go through failOnGraphicsFault, which fails the running test unless
 * captureDebugOutput has raised the shared capture count. runPython and runTestInNewProcess both
 * rest on runCommand; the latter names a file in an environment variable, which the child fills
 * through handBack and the parent reads once the child has ended. The debug descriptor, address
 * space limit and locale belong to the whole process, so the helpers that change them for a while
 * save the old value first.
 */
#include "TestSupport.h"

#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MTextOutput.h"
#include "NDebug.h"
#include "NLogger.h"
#include "NLoggerOutput.h"
#include "NLoggerOutputDebug.h"
#include "NModuleLog.h"

namespace testsupport {

namespace {

// Set while captureDebugOutput takes the log's lines for a test to check.
std::atomic<int> g_capturing{0};

N_DECLARE_CLASSNAME(GraphicsFaultOutput);

// The default logger's error lines, handed to failOnGraphicsFault.
class GraphicsFaultOutput : public NInherits<GraphicsFaultOutput, NLoggerOutput, GraphicsFaultOutput_className> {
public:
    GraphicsFaultOutput() : NInherits(NLogLevelError, false, false, false, true, false) {}
    // The logger ends the argument list it hands over.
    void addLine(NLoggerLine* line, const char* format, va_list args) override
    {
        // A higher number is a less severe level, so anything above the output's own level is
        // dropped. The null check has to come before vsnprintf, which needs a format.
        if (line->level > m_level || !format)
            return;
        // Longer lines are cut to 1023 bytes and a terminator, and the fault check sees only that
        // part.
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        failOnGraphicsFault(line->module ? line->module : "log", text);
    }
};

N_DEFINE_CLASSNAME(GraphicsFaultOutput);

} // namespace

bool isGraphicsFault(const std::string& line)
{
    // rfind with position 0 matches at the start of the line only, so "Vulkan: " further in does
    // not count, while the pipeline messages match anywhere.
    return line.rfind("Vulkan: ", 0) == 0 || line.find("Failed to create pipeline state") != std::string::npos
        || line.find("Failed to create dummy pipeline state") != std::string::npos;
}

void failOnGraphicsFault(const char* origin, const std::string& line)
{
    if (g_capturing.load() > 0 || !isGraphicsFault(line))
        return;
    ADD_FAILURE() << "a graphics fault was logged (" << origin << "): " << line;
}

std::string captureDebugOutput(const std::function<void()>& body)
{
    char path[] = "/tmp/vistrane-debug-XXXXXX";
    int fd = mkstemp(path);
    // The open descriptor keeps the unnamed file alive, so nothing stays in /tmp even if the body
    // ends the process.
    unlink(path);
    int previous = NDebugOutputFileDescriptor();
    NSetDebugOutputFileDescriptor(fd);
    // Module lines reach the debug output only while it is captured.
    NLogger::defaultLogger()->setLogDebug(
        NNew<NLoggerOutputDebug>(NDefaultDebugOutput().get(), NLogLevelDetail, true, true));
    ++g_capturing;
    body();
    --g_capturing;
    NLogger::defaultLogger()->setLogDebug(nullptr);
    // The old descriptor goes back before fd is closed, so the debug output is never left pointing
    // at a closed one.
    NSetDebugOutputFileDescriptor(previous);
    std::string captured;
    // Writing moved the file offset to the end, and without the rewind the loop would read
    // nothing.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        captured.append(buffer, size_t(n));
    close(fd);
    return captured;
}

NSmartPtr<NString> str(const std::string& text) { return NString::stringWithUTF8String(text.c_str()); }

std::string runCommand(const std::string& command, const std::string& input, int* status)
{
    // popen gives a pipe in one direction only, here for the output, so the input comes from a
    // file. The redirection ends the command line: for "a | b" it feeds b, not a.
    char inputPath[] = "/tmp/vistrane-in-XXXXXX";
    int inputFd = mkstemp(inputPath);
    EXPECT_EQ(write(inputFd, input.data(), input.size()), ssize_t(input.size()));
    close(inputFd);
    std::string full = command + " < " + inputPath;
    FILE* pipe = popen(full.c_str(), "r");
    std::string output;
    *status = -1;
    if (pipe) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        // pclose returns a wait status, not an exit code: a shell that exits with 3 yields 3, one
        // killed by a signal yields -1.
        int raw = pclose(pipe);
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    } else {
        ADD_FAILURE() << "cannot run " << command;
    }
    unlink(inputPath);
    return output;
}

std::string runPython(const std::string& script, const std::string& input)
{
    // The script gets a file of its own because standard input is taken by the caller's input.
    char scriptPath[] = "/tmp/vistrane-py-XXXXXX";
    int scriptFd = mkstemp(scriptPath);
    EXPECT_EQ(write(scriptFd, script.data(), script.size()), ssize_t(script.size()));
    close(scriptFd);
    int status;
    std::string output = runCommand(std::string(VISTRANE_PYTHON3) + " " + scriptPath, input, &status);
    EXPECT_EQ(status, 0) << "python3 failed: " << output;
    unlink(scriptPath);
    return output;
}

namespace {

// Where a test started by runTestInNewProcess writes what it hands back.
const char* const kHandBackVariable = "VISTRANE_TEST_HAND_BACK";

} // namespace

std::string runTestInNewProcess(const std::string& suiteAndName)
{
    // readlink writes no terminator; the zeroed buffer and the size less one supply it.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) {
        ADD_FAILURE() << "cannot find this program";
        return std::string();
    }
    TemporaryDirectory directory;
    const std::string path = directory.file("handed-back");
    int status;
    // The variable is set for the child alone, so startedByAnotherTest() stays false here. The
    // single quotes keep the shell from expanding a "*" in the filter.
    std::string output =
        runCommand(std::string(kHandBackVariable) + "='" + path + "' '" + self
                       + "' --gtest_also_run_disabled_tests '--gtest_filter=" + suiteAndName + "' 2>&1",
                   "", &status);
    EXPECT_EQ(status, 0) << output;
    // A child that never called handBack yields "<missing>". The directory is removed only after
    // this read.
    return readFile(path);
}

bool startedByAnotherTest() { return getenv(kHandBackVariable) != nullptr; }

// Needs startedByAnotherTest() to be true, as a null from getenv cannot become a std::string.
void handBack(const std::string& bytes) { writeFile(getenv(kHandBackVariable), bytes); }

std::string toHex(const void* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        // High half first: 0x3c gives 3 and 12, hence "3c".
        hex.push_back(digits[p[i] >> 4]);
        hex.push_back(digits[p[i] & 15]);
    }
    return hex;
}

std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    // An odd last digit is ignored, so "abc" gives the single byte 0xab. Writing i + 1 on the left
    // avoids the wrap of size() - 1 on an empty string. A pair such as "zz" makes stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string utf8(NString* string)
{
    if (!string)
        return "<null>";
    const char* text = string->UTF8String();
    return text ? text : "<unconvertible>";
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Stepping by one character finds overlaps: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

void withAddressSpaceHeadroom(size_t headroom, const std::function<void()>& body)
{
    unsigned long pages = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        fclose(statm);
    }
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    rlim_t previous = limit.rlim_cur;
    // The first statm field counts pages: 1000 pages of 4096 bytes with a headroom of 1048576 give
    // a limit of 5144576. Only the soft limit changes, so it can be raised again afterwards
    // without privileges.
    limit.rlim_cur = size_t(pages) * size_t(sysconf(_SC_PAGESIZE)) + headroom;
    setrlimit(RLIMIT_AS, &limit);
    body();
    limit.rlim_cur = previous;
    setrlimit(RLIMIT_AS, &limit);
}

size_t mallocBytesInUse()
{
    struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped outside the heap and counted in hblkhd, so uordblks alone would miss
    // them.
    return info.uordblks + info.hblkhd;
}

void routeDebugOutputToStderr() { NSetDebugOutputFileDescriptor(2); }

TemporaryDirectory::TemporaryDirectory()
{
    char pattern[] = "/tmp/vistrane-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        ADD_FAILURE() << "cannot make a temporary directory";
    m_path = made ? made : "/tmp";
}

TemporaryDirectory::~TemporaryDirectory()
{
    // This path is the constructor's fallback when mkdtemp failed; the shared directory must not
    // be deleted.
    if (m_path == "/tmp")
        return;
    // FTW_DEPTH visits contents before their directory, since remove fails on one that isn't
    // empty. FTW_PHYS removes symbolic links themselves instead of following them out of the tree.
    nftw(
        m_path.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

ScopedCommaLocale::ScopedCommaLocale()
{
    // A null locale only queries. The name is copied because a later setlocale call may overwrite
    // the returned text.
    const char* current = std::setlocale(LC_ALL, nullptr);
    m_previous = current ? current : "C";
    // Must precede the setlocale call below, because the C library looks in LOCPATH when it loads
    // the locale.
    setenv("LOCPATH", VISTRANE_TEST_LOCALES, 1);
    m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!m_active)
        unsetenv("LOCPATH");
}

ScopedCommaLocale::~ScopedCommaLocale()
{
    std::setlocale(LC_ALL, m_previous.c_str());
    unsetenv("LOCPATH");
}

void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    fclose(file);
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    // The marker tells a file that cannot be opened from an empty one, which gives an empty
    // string.
    if (!file)
        return "<missing>";
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

bool kernelHasHugePages() { return access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0; }

bool mappingAsksForHugePages(const void* address)
{
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return false;
    const uintptr_t at = uintptr_t(address);
    bool inside = false, asks = false;
    char line[512];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0;
        // A mapping's first line starts with its range, "start-end".
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            // The next mapping has begun, so the one holding the address had no flags line to
            // offer.
            if (inside)
                break;
            // The end is exclusive: 1000-3000 holds 2fff but not 3000.
            inside = at >= start && at < end;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            asks = std::strstr(line, " hg") != nullptr;
            break;
        }
    }
    std::fclose(smaps);
    return asks;
}

void installTestLogOutputs()
{
    // The memory output of the default logger stays; nothing goes to the
    // standard output or to the system log.
    NSmartPtr<NLogger> logger = NLogger::defaultLogger();
    // captureDebugOutput fills this slot and clears it again, so null is also the state it leaves
    // behind.
    logger->setLogDebug(nullptr);
    logger->setLogLevelMacOSX(0);
    logger->addLogOutput(NNew<GraphicsFaultOutput>());
}

} // namespace testsupport
