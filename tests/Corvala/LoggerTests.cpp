/*
 * Drives loggers with lines of known level, module and object and checks where each line arrives
 * and in what layout. A line passes from logA to the logger's outputs in turn, and an output's own
 * level decides whether it is written; the helpers here turn the memory and system-log ends into
 * plain strings. Tests that build their own logger choose its outputs, while those that read the
 * default logger's memory share it with the rest of the process and so look at its latest lines
 * only. System-log recording has to be switched on before the first line is logged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "NArray.h"
#include "NDataOutputStream.h"
#include "NDebug.h"
#include "NFileOutputStream.h"
#include "NLogger.h"
#include "NLoggerOutputDebug.h"
#include "NLoggerOutputMemory.h"
#include "NLoggerOutputOSLog.h"
#include "NLoggerOutputStdErr.h"
#include "NLoggerOutputStdOut.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NString.h"
#include "NTextToString.h"
#include "NThread.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::readFile;
using testsupport::TemporaryDirectory;
using testsupport::utf8;
using testsupport::writeFile;

N_DECLARE_CLASSNAME(RecordingOutput);
N_DEFINE_CLASSNAME(RecordingOutput);

namespace {

// Notes its name in a shared journal for each line, whatever the level.
class RecordingOutput : public NInherits<RecordingOutput, NLoggerOutput, RecordingOutput_className> {
public:
    RecordingOutput(std::string name, std::string* journal)
        : NInherits(NLogLevelDetail, false, false, false, false, false), m_name(std::move(name)), m_journal(journal)
    {
    }
    // Ignores the text and adds only the name, so the journal spells the order in which the logger
    // called its outputs.
    void addLine(NLoggerLine*, const char*, va_list) override { *m_journal += m_name; }

private:
    std::string m_name;
    std::string* m_journal;
};

// System-log entries recorded instead of sent, for one test.
class RecordedSystemLog {
public:
    // The recorder is set through a static function, not per logger, so the destructor has to
    // clear it; otherwise the lines of later tests would still be diverted.
    RecordedSystemLog() : m_entries(NMutableArray::mutableArray()) { NLoggerOutputOSLog::recordEntries(m_entries); }
    ~RecordedSystemLog() { NLoggerOutputOSLog::recordEntries(nullptr); }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> texts;
        for (uint64_t i = 0; i < m_entries->count(); ++i)
            texts.push_back(utf8(static_cast<NString*>(m_entries->objectAtIndexNR(i))));
        return texts;
    }

private:
    NSmartPtr<NMutableArray> m_entries;
};

std::vector<std::string> memoryLines(NLogger* logger)
{
    std::vector<std::string> texts;
    NSmartPtr<NArray> lines = logger->lines();
    // lines() is null once the memory output is off; the result is then an empty vector.
    for (uint64_t i = 0; lines && i < lines->count(); ++i)
        texts.push_back(utf8(static_cast<NString*>(lines->objectAtIndexNR(i))));
    return texts;
}

std::string address(const void* object)
{
    char text[32];
    snprintf(text, sizeof(text), "%llx", (unsigned long long)reinterpret_cast<uintptr_t>(object));
    return text;
}

std::string threadId()
{
    char text[16];
    // Zero-padded to eight hex digits, so 0x1a2b becomes 00001a2b. It names the calling thread, so
    // it fits only lines logged from that same thread.
    snprintf(text, sizeof(text), "%08x", unsigned(NThread::currentThreadID()));
    return text;
}

// A logger whose only output is a memory output.
NSmartPtr<NLogger> memoryLogger(int64_t lines)
{
    NSmartPtr<NLogger> logger = NLogger::logger();
    // The debug, system-log and memory outputs are there by default; the first two are turned off,
    // and a count of 0 turns off the third as well, which leaves a logger without outputs for
    // tests that add their own.
    logger->setLogDebug(nullptr);
    logger->setLogLevelMacOSX(0);
    logger->setLogMemoryEnabled(lines);
    return logger;
}

// Checks the shape HH:MM:SS.mmm rather than the value; the seconds range also admits a leap
// second's 60.
const char* const kTime = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}";

} // namespace

// ------------------------------------------------------------------ routing

TEST(Logger, LevelsReachTheDefaultOutputsTheyShould)
{
    RecordedSystemLog systemLog;
    NSmartPtr<NLogger> logger = NLogger::logger();
    logger->disableModuleLog(NSTR("Muted"));
    std::string debug = captureDebugOutput([&] {
        logger->logA(1, "Mod", nullptr, "line %d", 1);
        logger->logA(2, "Mod", nullptr, "line %d", 2);
        logger->logA(3, "Mod", nullptr, "line %d", 3);
        logger->logA(4, "Mod", nullptr, "line %d", 4);
        logger->logA(1, "Muted", nullptr, "line %d", 5);
    });
    std::vector<std::string> memory = memoryLines(logger);

    // Level 1 reaches the system log, levels 1 to 3 the debug output, and level 4 only the memory.
    const struct {
        int line;
        bool toDebug, toMemory, toSystemLog;
    } table[] = {
        {1, true, true, true},   {2, true, true, false},   {3, true, true, false},
        {4, false, true, false}, {5, false, false, false}, // disabled module
    };
    std::vector<std::string> systemEntries = systemLog.entries();
    for (const auto& row : table) {
        std::string text = "line " + std::to_string(row.line);
        // Stored lines start with a prefix that varies, so only the end is compared; the size test
        // keeps the unsigned subtraction from wrapping on a shorter line.
        auto in = [&](const std::vector<std::string>& lines) {
            for (const auto& line : lines)
                if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                    return true;
            return false;
        };
        EXPECT_EQ(debug.find(text + "\n") != std::string::npos, row.toDebug) << text << " in\n" << debug;
        EXPECT_EQ(in(memory), row.toMemory) << text;
        EXPECT_EQ(in(systemEntries), row.toSystemLog) << text;
    }
    EXPECT_EQ(logger->logLevelMacOSX(), 1);
}

TEST(Logger, TestBinariesKeepModuleLinesOffTheDebugOutput)
{
    NSmartPtr<NLogger> logger = NLogger::defaultLogger();
    char path[] = "/tmp/vistrane-quiet-XXXXXX";
    int fd = mkstemp(path);
    // The open descriptor keeps the file usable after its name is gone, and closing it frees the
    // space.
    unlink(path);
    int previous = NDebugOutputFileDescriptor();
    NSetDebugOutputFileDescriptor(fd);
    NModuleLog("Quiet", nullptr, NLogLevelError, "kept in memory only");
    NSetDebugOutputFileDescriptor(previous);
    // Seeking to the end returns the file's size, so 0 means that no byte was written.
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 0) << "nothing reached the debug output";
    close(fd);
    std::vector<std::string> lines = memoryLines(logger);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("[Quiet           ] kept in memory only"), std::string::npos) << lines.back();
    EXPECT_EQ(logger->logLevelMacOSX(), 0);
}

// ------------------------------------------------------------------- layout

TEST(Logger, MemoryLineLayout)
{
    NSmartPtr<NLogger> logger = memoryLogger(10);
    int object = 0;
    // The module is padded or cut to 16 characters: NResultPosix has 12 and gets four spaces, the
    // 20 letters stop at P. An empty module leaves bare brackets, a null one no brackets, and the
    // object's address follows only when there is one.
    const struct {
        const char* module;
        const void* object;
        std::string expected;
    } table[] = {
        {"NResultPosix", nullptr, "[NResultPosix    ] message"},
        {"ABCDEFGHIJKLMNOPQRST", nullptr, "[ABCDEFGHIJKLMNOP] message"},
        {"", nullptr, "[] message"},
        {nullptr, nullptr, "message"},
        {"M", &object, "[M               ] [" + address(&object) + "] message"},
    };
    for (const auto& row : table) {
        logger->logA(3, row.module, row.object, "%s", "message");
        // Memory lines have no time: a space, the thread id and another space come before the
        // module.
        EXPECT_EQ(memoryLines(logger).back(), " " + threadId() + " " + row.expected);
    }
}

TEST(Logger, DebugStreamAndSystemLogLayouts)
{
    RecordedSystemLog systemLog;
    NSmartPtr<NMutableData> streamBytes = NMutableData::mutableData();
    NSmartPtr<NLogger> logger = NLogger::logger();
    logger->setLogMemoryEnabled(0);
    logger->addLogOutput(NLogger::loggerOutputStream(3, NNew<NDataOutputStream>(streamBytes)));
    int object = 0;
    std::string debug = captureDebugOutput([&] {
        logger->logA(1, "Module", &object, "%s %d", "value", 7);
        logger->logA(1, "Module", nullptr, "plain");
    });
    std::string stream(static_cast<const char*>(streamBytes->bytes()), streamBytes->length());
    std::string objectPart = "\\[" + address(&object) + "\\] ";

    // regex_match has to consume the whole text, so a third line or a stray byte fails. The debug
    // output has time, thread, module and object; the stream and the system log leave out thread
    // and module and put the time in brackets.
    EXPECT_TRUE(
        std::regex_match(debug,
                         std::regex(std::string(kTime) + " " + threadId() + " \\[Module          \\] " + objectPart
                                    + "value 7\n" + kTime + " " + threadId() + " \\[Module          \\] plain\n")))
        << debug;
    EXPECT_TRUE(std::regex_match(
        stream, std::regex(std::string("\\[") + kTime + "\\] " + objectPart + "value 7\n\\[" + kTime + "\\] plain\n")))
        << stream;
    std::vector<std::string> entries = systemLog.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(std::regex_match(entries[0], std::regex(std::string("\\[") + kTime + "\\] " + objectPart + "value 7")))
        << entries[0];
    EXPECT_TRUE(std::regex_match(entries[1], std::regex(std::string("\\[") + kTime + "\\] plain"))) << entries[1];
}

TEST(Logger, TimeStringsAgreeWithPython)
{
    // Local time is UTC in the tests; seconds since 2001.
    const double times[] = {0.0, 0.2506, 86399.999, 473385600.5, 789012345.678, 1e6 + 0.001};
    std::string input, expected;
    for (double time : times) {
        char text[64];
        // Four decimals are enough for Python to read back the same double for the times above, so
        // both sides cut the same fraction.
        snprintf(text, sizeof(text), "%.4f\n", time);
        input += text;
        NSmartPtr<NMutableString> out = NMutableString::mutableString();
        NSmartPtr<NTextToString> sink = NNew<NTextToString>();
        sink->setString(out);
        // Milliseconds are cut, not rounded: 0.2506 gives .250. The two flags ask for the date and
        // the time; this first call writes both.
        NLoggerLine::writeTimeString(sink, time, true, true);
        sink->appendUTF8("|");
        NLoggerLine::writeTimeString(sink, time, false, true);
        sink->appendUTF8("|");
        // A date without a time writes nothing, which is the empty field between the last two bars
        // of Python's output.
        NLoggerLine::writeTimeString(sink, time, true, false);
        expected += utf8(out) + "|\n";
    }
    std::string python = testsupport::runPython(R"(
import sys, datetime, math
base = datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone.utc)
for text in sys.stdin.read().split():
    t = float(text)
    whole = math.floor(t)
    ms = int((t - whole) * 1000.0)
    d = base + datetime.timedelta(seconds=whole)
    print("%04d-%02d-%02d %02d:%02d:%02d.%03d|%02d:%02d:%02d.%03d||" % (
        d.year, d.month, d.day, d.hour, d.minute, d.second, ms, d.hour, d.minute, d.second, ms))
)",
                                                input);
    EXPECT_EQ(expected, python);
}

TEST(Logger, ActionDescribeAndByteLines)
{
    NSmartPtr<NLogger> logger = NLogger::defaultLogger();
    std::string debug = captureDebugOutput([] {
        NModuleLogAction("Chart", nullptr, "zoom %d", 2);
        NModuleDescribe("Chart", nullptr, 3, NSTR("described"));
        NModulePrintBytes("Chart", nullptr, 3, "ABCDE", 5);
        NModulePrintBytes("Chart", nullptr, 3, "ABCDE", 0);
        NModulePrintBytes("Chart", nullptr, 3, nullptr, 5);
    });
    std::vector<std::string> lines = memoryLines(logger);
    ASSERT_GE(lines.size(), 3u);
    std::string prefix = " " + threadId() + " [Chart           ] ";
    // The calls with length 0 and with null bytes log nothing, so the three newest lines are the
    // action, the description and the one dump.
    std::vector<std::string> last(lines.end() - 3, lines.end());
    // The dump has an offset, the hex bytes in groups of four (41424344, then 45) and the
    // characters.
    EXPECT_EQ(last,
              (std::vector<std::string>{prefix + ">>>>>>>> action: zoom 2", prefix + "described",
                                        prefix + "0000  41424344 45 ABCDE "}));
    EXPECT_NE(debug.find("] >>>>>>>> action: zoom 2\n"), std::string::npos) << "an action is a level-2 line";
}

// ------------------------------------------------------------ memory output

TEST(Logger, MemoryKeepsTheLastLines)
{
    NSmartPtr<NLogger> logger = NLogger::logger();
    logger->setLogDebug(nullptr);
    logger->setLogLevelMacOSX(0);
    for (int i = 1; i <= 501; ++i)
        logger->logA(3, "M", nullptr, "line %d", i);
    std::vector<std::string> lines = memoryLines(logger);
    ASSERT_EQ(lines.size(), 500u) << "the default memory keeps 500 lines";
    EXPECT_NE(lines.front().find("] line 2"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("] line 501"), std::string::npos) << lines.back();

    // The lines handed out are a copy: later lines do not change them.
    NSmartPtr<NArray> before = logger->lines();
    logger->logA(3, "M", nullptr, "line 502");
    EXPECT_EQ(before->count(), 500u);
    EXPECT_NE(utf8(static_cast<NString*>(before->objectAtIndexNR(0))).find("] line 2"), std::string::npos);

    logger->setLogMemoryEnabled(0);
    EXPECT_FALSE(logger->lines());
    logger->setLogMemoryEnabled(2);
    logger->logA(3, "M", nullptr, "a");
    logger->logA(3, "M", nullptr, "b");
    logger->logA(3, "M", nullptr, "c");
    EXPECT_EQ(memoryLines(logger).size(), 2u);
}

// ------------------------------------------------------------------ outputs

TEST(Logger, ReplacingAnOutputMovesItToTheEnd)
{
    // Declared before the logger, so it is destroyed after the logger whose outputs point to it.
    std::string journal;
    NSmartPtr<NLogger> logger = NLogger::logger();
    logger->setLogDebug(NNew<RecordingOutput>("D", &journal));
    logger->setLogMemoryEnabled(0);
    logger->setLogLevelMacOSX(0);
    EXPECT_EQ(logger->addLogOutput(NNew<RecordingOutput>("A", &journal)), 0);
    logger->setLogStdErr(NNew<RecordingOutput>("E", &journal));
    logger->logA(3, "M", nullptr, "x");
    EXPECT_EQ(journal, "DAE");

    journal.clear();
    // The new debug output does not take over the old one's place at the front: D is removed and d
    // added last, so DAE becomes AEd.
    logger->setLogDebug(NNew<RecordingOutput>("d", &journal));
    logger->logA(3, "M", nullptr, "x");
    EXPECT_EQ(journal, "AEd");

    journal.clear();
    logger->setLogStdErr(nullptr);
    logger->setLogStdOut(NNew<RecordingOutput>("O", &journal));
    logger->logA(3, "M", nullptr, "x");
    EXPECT_EQ(journal, "AdO");

    logger->setLogLevelMacOSX(2);
    EXPECT_EQ(logger->logLevelMacOSX(), 2);
    logger->setLogLevelMacOSX(0);
    EXPECT_EQ(logger->logLevelMacOSX(), 0);
}

TEST(Logger, StandardOutputsAndFileOutputs)
{
    // The standard kinds write through descriptors 1 and 2.
    TemporaryDirectory dir;
    for (int fd : {1, 2}) {
        NSmartPtr<NLogger> logger = memoryLogger(0);
        NSmartPtr<NLoggerOutput> output;
        if (fd == 1)
            output = NNew<NLoggerOutputStdOut>(2);
        else
            output = NNew<NLoggerOutputStdErr>(2);
        EXPECT_EQ(output->level(), 2);
        // Both kinds go into the stdout slot; the descriptor written to follows from the output's
        // class, not from the slot.
        logger->setLogStdOut(output);
        std::string captured = dir.file("fd" + std::to_string(fd));
        // Flushes text still buffered for the real stream, which could otherwise land in the
        // captured file after the redirection.
        fflush(fd == 1 ? stdout : stderr);
        // dup keeps the original destination open, so that dup2 can put it back after the two
        // lines.
        int saved = dup(fd);
        int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, fd);
        logger->logA(2, "Std", nullptr, "to %d", fd);
        logger->logA(3, "Std", nullptr, "above the level");
        dup2(saved, fd);
        close(saved);
        close(file);
        EXPECT_TRUE(std::regex_match(readFile(captured),
                                     std::regex(std::string("\\[") + kTime + "\\] to " + std::to_string(fd) + "\n")))
            << readFile(captured);
    }
    EXPECT_EQ(NQueryClass<NLoggerOutputStream>(NNew<NLoggerOutputMemory>(1).get()), nullptr);

    const std::string existing = dir.file("existing.log");
    writeFile(existing, "before\n");
    NSmartPtr<NLogger> logger = memoryLogger(0);
    // The file is opened for appending: the 7 bytes of "before\n" stay and the log line follows
    // them. A missing file is created, but a missing directory gives null.
    NSmartPtr<NLoggerOutput> appended = NLogger::loggerOutputFile(2, NString::stringWithUTF8String(existing.c_str()));
    NSmartPtr<NLoggerOutput> created =
        NLogger::loggerOutputFile(2, NString::stringWithUTF8String(dir.file("new.log").c_str()));
    ASSERT_TRUE(appended);
    ASSERT_TRUE(created);
    EXPECT_FALSE(NLogger::loggerOutputFile(2, NString::stringWithUTF8String(dir.file("no/dir.log").c_str())));
    logger->addLogOutput(appended);
    logger->addLogOutput(created);
    logger->logA(2, "F", nullptr, "kept");
    logger->logA(3, "F", nullptr, "above the level");
    std::regex line(std::string("\\[") + kTime + "\\] kept\n");
    std::string appendedText = readFile(existing);
    ASSERT_EQ(appendedText.compare(0, 7, "before\n"), 0) << appendedText;
    EXPECT_TRUE(std::regex_match(appendedText.substr(7), line)) << appendedText;
    EXPECT_TRUE(std::regex_match(readFile(dir.file("new.log")), line)) << readFile(dir.file("new.log"));
}

TEST(Logger, LinesOfManyThreadsStayWhole)
{
    RecordedSystemLog systemLog;
    TemporaryDirectory dir;
    // Four threads of 250 lines make 1000, far below the 10000 kept, so a missing line would be a
    // lost one.
    NSmartPtr<NLogger> logger = memoryLogger(10000);
    // memoryLogger turned the system log off; at level 1 it takes the level-1 lines of the threads
    // again.
    logger->setLogLevelMacOSX(1);
    logger->addLogOutput(NLogger::loggerOutputFile(3, NString::stringWithUTF8String(dir.file("t.log").c_str())));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                logger->logA(1, "Threads", nullptr, "thread %d line %d %s", t, i, "..............................");
        });
    for (auto& thread : threads)
        thread.join();
    std::istringstream file(readFile(dir.file("t.log")));
    // Two lines mixed together would break this shape, with its exact count of 30 dots at the end.
    std::regex shape(std::string("\\[") + kTime + "\\] thread [0-3] line [0-9]+ \\.{30}");
    std::string text;
    int count = 0;
    while (std::getline(file, text)) {
        ++count;
        EXPECT_TRUE(std::regex_match(text, shape)) << text;
    }
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(memoryLines(logger).size(), 1000u);
    EXPECT_EQ(systemLog.entries().size(), 1000u) << "threads without a thread object log to the system log too";
}

TEST(Logger, ALineLoggedFromInsideAnOutputIsDropped)
{
    struct EchoOutput : NLoggerOutput {
        EchoOutput(NLogger* logger) : NLoggerOutput(3, false, false, false, false, false), logger(logger) {}
        void addLine(NLoggerLine*, const char*, va_list) override
        {
            ++calls;
            // Logged while the outer line is still being delivered, so it has to be dropped;
            // passing it on would call addLine again without end.
            logger->logA(3, "Echo", nullptr, "echo");
        }
        NLogger* logger;
        int calls = 0;
    };
    NSmartPtr<NLogger> logger = memoryLogger(10);
    NSmartPtr<EchoOutput> echo = NNew<EchoOutput>(logger.get());
    logger->addLogOutput(echo);
    logger->logA(3, "M", nullptr, "once");
    EXPECT_EQ(echo->calls, 1);
    EXPECT_EQ(memoryLines(logger).size(), 1u);
    logger->logA(3, "M", nullptr, "twice");
    EXPECT_EQ(echo->calls, 2) << "the next line goes through again";
}

TEST(Logger, CleaningTheDefaultLogger)
{
    // This extra reference raises the retain count above 1, which sets off the warning. It also
    // keeps the old logger's memory in use, so the fresh one cannot get the same address by
    // chance.
    NSmartPtr<NLogger> held = NLogger::defaultLogger();
    std::string warning = captureDebugOutput([] { NLogger::cleanDefaultLogger(); });
    EXPECT_NE(warning.find("[NLogger] warn clean with retain count > 1"), std::string::npos) << warning;
    NSmartPtr<NLogger> fresh = NLogger::defaultLogger();
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(NLogger::defaultLogger().get(), fresh.get());
    // With this reference gone the retain count is no longer above 1, so the second cleaning is
    // silent.
    fresh = nullptr;
    EXPECT_EQ(captureDebugOutput([] { NLogger::cleanDefaultLogger(); }), "");
    // The default logger has just been cleaned away, so the test outputs are installed again for
    // the tests that follow.
    testsupport::installTestLogOutputs();
}
