// Helpers shared by the test suites.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NString.h"

namespace testsupport {

inline constexpr float kPi = 3.14159265358979f;

// Captures what the debug output receives while a callable runs; module
// lines of the default logger (level 3 and below) are written to it
// meanwhile.
std::string captureDebugOutput(const std::function<void()>& body);

// Runs a Python 3 script (the interpreter CMake found) with the given standard input and returns its
// standard output; fails the current test when python3 exits non-zero.
std::string runPython(const std::string& script, const std::string& input);
// Runs a program (the shell's command line) with the bytes on its standard
// input; returns its standard output and sets `status` to its exit status.
std::string runCommand(const std::string& command, const std::string& input, int* status);

// Runs one test of this program, a disabled one too, in a new process of
// its own (which draws its own hash key, for one) and returns the bytes
// that test handed back with handBack(); fails the current test when the
// program fails. The test named checks startedByAnotherTest() first.
std::string runTestInNewProcess(const std::string& suiteAndName);
bool startedByAnotherTest();
void handBack(const std::string& bytes);

// Bytes as lower-case hexadecimal, and back.
std::string toHex(const void* bytes, size_t length);
std::vector<unsigned char> fromHex(const std::string& hex);

// A string of UTF-8 text, up to its first zero byte.
NSmartPtr<NString> str(const std::string& text);

// The UTF-8 text of a string ("<null>" for null).
std::string utf8(NString* string);

// How many times `part` occurs in `text`, overlapping occurrences counted
// too (a log line said once, say).
size_t occurrences(const std::string& text, const std::string& part);

// Makes the assertion report reach standard error, where death tests read it.
void routeDebugOutputToStderr();

// Runs a callable while the process's address space may grow by `headroom`
// bytes only, beyond what it takes when called, and lifts the limit after.
// The limit holds for every thread: meant for a death test's child process.
void withAddressSpaceHeadroom(size_t headroom, const std::function<void()>& body);
// The bytes the C library's allocator hands out at present, mapped blocks
// included (in a sanitizer build the sanitizer's allocator hands them out).
size_t mallocBytesInUse();

// A fresh directory under /tmp, removed with its files when the object goes.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return m_path; }
    // The path of a file in the directory.
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Switches the process to a locale that writes decimal commas (de_DE.UTF-8,
// compiled with the tests) for the object's life, then back to the locale
// it found.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // Whether the locale is in force.
    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// Whole files as bytes; writing creates or truncates.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Whether the mapping of this process that holds the address asks for
// transparent huge pages (the "hg" flag the kernel lists for it in
// /proc/self/smaps); false for an address no mapping holds.
bool mappingAsksForHugePages(const void* address);
// Whether the kernel can give out transparent huge pages (it lists their
// settings then).
bool kernelHasHugePages();

// The log outputs of a test binary: the default logger keeps its memory
// output and writes neither to the debug output nor to the system log; an
// output of its own hands every error line to failOnGraphicsFault.
void installTestLogOutputs();

// Whether a log line says that a graphics pipeline could not be built (the
// Metal back end's "Failed to create pipeline state" and its dummy's) or
// is a message of the Vulkan validation layer (the GPU layer's log writes
// them as "Vulkan: " and the message).
bool isGraphicsFault(const std::string& line);
// Fails the running test (outside a test, the program) on a graphics fault
// line, with `origin` and the line: no test passes that printed one. Lines
// that captureDebugOutput takes while it runs are the test's to check and
// fail nothing here. Any thread.
void failOnGraphicsFault(const char* origin, const std::string& line);

} // namespace testsupport
