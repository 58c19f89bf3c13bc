/*
 * Pins the result codes with their texts, the translation of errno numbers into results, and the
 * exact form of what the debug functions write. Most output checks run a lambda under
 * captureDebugOutput and compare the returned string, so threads started inside have to be joined
 * before the lambda ends. The assertion tests work differently: the failing call runs in a child
 * process, and the text is matched against that child's stderr, which is why their fixture
 * redirects the debug output first.
 */
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "NDebug.h"
#include "NResult.h"
#include "NString.h"
#include "Posix/NResultPosix.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;

// Codes are written as plain numbers, so renumbering a constant fails here just as a changed text
// does.
TEST(Results, EveryCodeHasItsMessage)
{
    const struct {
        NResult code;
        const char* text;
    } table[] = {
        {0, "OK"},
        {-1, "Fail"},
        {-2, "Timeout"},
        {-3, "Cancelled"},
        {-4, "Overflow"},
        {-5, "Invalid arguments"},
        {-6, "Incomlete"},
        {-7, "Not implemented"},
        {-8, "No permission"},
        {-9, "Not found"},
        {-10, "Insufficient data"},
        {-100, "Socket: Address in use"},
        {-101, "Socket: In progress"},
        {-102, "Socket: Empty"},
        {-103, "EOF"},
        {-104, "Socket: connection refused"},
        {-105, "Socket: host unreachable"},
        {-106, "Socket: reset by peer"},
        {-107, "Socket: Host is down"},
        {-110, "Buffer full"},
        {-120, "Not ready"},
        {-130, "ZLib error"},
        {-131, "Zlib buf error"},
        {-500, "File: I/O error"},
        {-501, "File: access denied"},
        {-502, "File: busy"},
        {-503, "File: exists"},
        {-504, "File: readonlyfs"},
        {-505, "File: insufficient permissions"},
        {-506, "File: no such file or directory"},
        {-550, "Service: exists"},
        {-551, "Service: marked for delete"},
        {-552, "Service: does not exist"},
        {-553, "Service: already running"},
        {-605, "HTTP: no internet connection"},
        {-1000, "FB: unsupported color depth"},
        {-1001, "FB: invalid message format"},
        {-1002, "FB: decoder internal error"},
        {-1500, "RFBClient: address resolve error"},
        {-1501, "RFBClient: connection timeout error"},
        {-1502, "RFBClient: connection error"},
        {-2000, "RFBClient: protocol version string invalid"},
        {-2001, "RFBClient: protocol version unsupported"},
        {-2002, "RFBClient: management application is open"},
        {-2003, "RFBClient: extended security error"},
        {-2050, "RFBClient: auth failed"},
        {-2105, "SSH: failed"},
        {-2106, "SSH: negotiation failed"},
        {-2108, "SSH: authentication failed"},
        {-2111, "SSH: file not found"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(NResult_string(row.code), row.text) << row.code;

    // Codes without a row, including those the errno mapping produces.
    for (NResult code : {1, -11, -14, -108, -109, -111, -112, -113, -114, -507, -508, -509, -10001, INT32_MIN})
        EXPECT_STREQ(NResult_string(code), "Unknown") << code;
}

// Some results of this mapping have no text of their own: EPIPE becomes -109, which NResult_string
// reports as "Unknown".
TEST(Results, ErrnoMapping)
{
    const struct {
        int err;
        NResult code;
    } table[] = {
        {EPERM, -8},          {ENOENT, -506},      {EIO, -500},          {EBADF, -14},          {EACCES, -501},
        {EBUSY, -502},        {EEXIST, -503},      {EFBIG, -508},        {ENOSPC, -509},        {EROFS, -504},
        {EPIPE, -109},        {EINPROGRESS, -101}, {EADDRINUSE, -100},   {EADDRNOTAVAIL, -113}, {ENETDOWN, -111},
        {ENETUNREACH, -112},  {ECONNRESET, -106},  {ENOBUFS, -110},      {ENOTCONN, -108},      {ETIMEDOUT, -2},
        {ECONNREFUSED, -104}, {EHOSTDOWN, -107},   {EHOSTUNREACH, -105}, {EDQUOT, -507},        {EOPNOTSUPP, -114},
    };
    // The expectations run inside the capture, so one string collects whatever the whole table
    // logged.
    std::string output = captureDebugOutput([&] {
        for (const auto& row : table)
            EXPECT_EQ(NResultPosix::fromErrnoCode(row.err), row.code) << row.err;
    });
    EXPECT_EQ(output, "") << "mapped numbers log nothing";

    // EINVAL stands for a number without a mapping: it becomes the general failure -1, and a
    // single log line keeps the original number. The name in brackets is padded with spaces to 16
    // characters.
    output = captureDebugOutput([] { EXPECT_EQ(NResultPosix::fromErrnoCode(EINVAL), -1); });
    EXPECT_NE(output.find("[NResultPosix    ] errno 22 Invalid argument"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;

    // Set directly before the call that reads it, since a library call in between could change
    // errno.
    errno = ETIMEDOUT;
    EXPECT_EQ(NResultPosix::fromErrno(), -2);
    EXPECT_EQ(NResultPosix::fromGAI(0), 0);
    EXPECT_EQ(NResultPosix::fromGAI(-2), -1);
}

TEST(DebugOutput, LogLineHasTimePrefixMessageAndNewLine)
{
    std::string output = captureDebugOutput([] { NLogImpl("value %d of %s", 42, "x"); });
    // regex_match has to cover the whole string, so text before the time or after the newline
    // fails as well.
    EXPECT_TRUE(std::regex_match(output, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} value 42 of x\n")))
        << output;

    // The format may also be an NString; "%d%%" with 50 has to come out as "50%".
    output = captureDebugOutput([] { NLogImpl(NSTR("%d%%"), 50); });
    EXPECT_NE(output.find(" 50%\n"), std::string::npos) << output;
}

TEST(DebugOutput, PlainWritersAddNoPrefix)
{
    // The two string writers differ at the end of the line: the C string version adds a newline,
    // the NString version does not.
    EXPECT_EQ(captureDebugOutput([] { NLogString(NSTR("abc")); }), "abc");
    EXPECT_EQ(captureDebugOutput([] { NLogCString("abc"); }), "abc\n");
    EXPECT_EQ(captureDebugOutput([] { NDescribe(nullptr); }), "NULL");
    EXPECT_EQ(captureDebugOutput([] { NDescribe(NSTR("described")); }), "described");
}

// A row holds up to 16 bytes: the offset in hex, the bytes in groups of four, then the text. With
// 20 bytes the second row therefore starts at 0010. A byte that can't be printed, such as the
// newline 0x0A, shows as a dot in the text.
TEST(DebugOutput, HexDumpLayout)
{
    const struct {
        const char* bytes;
        int length;
        const char* expected;
    } table[] = {
        {"ABCD", 4, "0000  41424344  ABCD \n"},
        {"ABCDE", 5, "0000  41424344 45 ABCDE \n"},
        {"ABC\n", 4, "0000  4142430A  ABC.\n"},
        {"0123456789abcdefXYZW", 20,
         "0000  30313233 34353637 38396162 63646566  0 1 2 3 4 5 6 7 8 9 a b c d e f \n"
         "0010  58595A57  XYZW \n"},
    };
    for (const auto& row : table) {
        std::string output = captureDebugOutput([&] { NPrintBytesLogLevel(row.bytes, row.length, 2); });
        // Printable characters are written "%c ", each one column after the last.
        std::string expected = row.expected;
        // Turns the spaced run of 16 characters in the table into the unspaced form that the
        // output is compared with. The search can resume at the same position, because the
        // replacement no longer matches the pattern.
        for (size_t i = 0; (i = expected.find("0 1 2 3 4 5 6 7 8 9 a b c d e f ", i)) != std::string::npos;)
            expected.replace(i, 32, "0123456789abcdef ");
        EXPECT_EQ(output, expected) << row.bytes;
    }
    // Zero length, null bytes and too high a level each have to print nothing, not even an offset.
    EXPECT_EQ(captureDebugOutput([] { NPrintBytesLogLevel("abc", 0, 2); }), "");
    EXPECT_EQ(captureDebugOutput([] { NPrintBytesLogLevel(nullptr, 3, 2); }), "");
    EXPECT_EQ(captureDebugOutput([] { NPrintBytesLogLevel("abc", 3, 4); }), "") << "level above the debug level";
}

TEST(DebugOutput, ScopeTimerReportsItsName)
{
    // The timer writes its line when it is destroyed at the end of the lambda, still inside the
    // capture.
    std::string output = captureDebugOutput([] { NDebugTimeout timer("loading"); });
    EXPECT_TRUE(std::regex_search(output, std::regex(" loading timeout [0-9]+\\.[0-9]{6}\n$"))) << output;
}

TEST(DebugOutput, ConcurrentLinesNeverInterleave)
{
    std::string output = captureDebugOutput([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i)
                    NLogImpl("thread %d line %d %s", t, i, "............................................");
            });
        // Joining here makes sure that every line is written before the capture ends.
        for (auto& thread : threads)
            thread.join();
    });
    std::istringstream lines(output);
    std::string line;
    int count = 0;
    // The time takes 12 characters (HH:MM:SS.mmm). A line broken into by another thread fails this
    // shape, and a lost or extra newline changes the total of 4 * 200 lines.
    std::regex shape("[0-9:.]{12} thread [0-3] line [0-9]+ \\.{44}");
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
    EXPECT_EQ(count, 800);
}

class AssertionDeathTest : public ::testing::Test {
protected:
    // EXPECT_DEATH looks at stderr alone, so without this the assertion text would not be found.
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

TEST_F(AssertionDeathTest, ReportsFileLineAndMessageThenAborts)
{
    // The first pattern is anchored at the start, so nothing may come before the time. Without a
    // message, the line number is followed by the newline instead of a colon.
    EXPECT_DEATH(NAssertDebug(false, "/src/Widget.cpp", 42, "bad value %d", 7),
                 "^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ASSERTION FAILED at /src/Widget.cpp:42:\nbad value 7\n");
    EXPECT_DEATH(NParameterAssertDebug(false, "/src/Widget.cpp", 43), "ASSERTION FAILED at /src/Widget.cpp:43\n");
    EXPECT_DEATH(NAssert(1 + 1 == 3, "arithmetic"),
                 "ASSERTION FAILED at .*ResultAndDebugTests.cpp:[0-9]+:\narithmetic");
}

TEST_F(AssertionDeathTest, PassingAssertionsDoNothing)
{
    NAssertDebug(true, "f", 1, "never");
    NParameterAssertDebug(true, "f", 1);
    int evaluated = 0;
    // The increment in the argument reveals whether a passing assertion evaluates its message
    // arguments.
    NAssert(true, "%d", ++evaluated);
    EXPECT_EQ(evaluated, 0) << "the message is built only on failure";
}

#ifdef NDEBUG
// NDEBUG turns the standard assert off; NAssert has to abort all the same.
TEST_F(AssertionDeathTest, StopsTheProcessInReleaseBuildsToo) { EXPECT_DEATH(NAssert(false, "release"), "release"); }
#endif
