// Module lines through the default logger with its default outputs: the
// debug output (pointed at /dev/null), the memory of the last 500 lines and
// the system log (recorded, not sent), from one and from several threads;
// and the cost of a line of a disabled module.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <mutex>

#include "NDebug.h"
#include "NLogger.h"
#include "NLoggerOutputOSLog.h"
#include "NMutableArray.h"
#include "NString.h"

namespace loggerbench {

namespace {

void setUpDefaultOutputs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        NSetDebugOutputFileDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
        NLoggerOutputOSLog::recordEntries(NMutableArray::mutableArray());
        NLogger::defaultLogger()->disableModuleLog(NSTR("Muted"));
    });
}

// The recorded system-log entries are dropped now and then, so that memory
// stays flat however long the run.
void dropRecordedEntries(benchmark::State& state, int64_t line)
{
    if (state.thread_index() == 0 && (line & 4095) == 0)
        NLoggerOutputOSLog::recordEntries(NMutableArray::mutableArray());
}

// Argument: the level of the lines; 3 reaches the debug and memory outputs,
// 1 the system log as well.
void BM_ModuleLogLine(benchmark::State& state)
{
    setUpDefaultOutputs();
    NLogLevel level = NLogLevel(state.range(0));
    int64_t line = 0;
    for (auto _ : state) {
        NModuleLog("RenderManager", &line, level, "frame %d took %.2f ms", int(line), 16.6);
        dropRecordedEntries(state, ++line);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ModuleLogDisabledModule(benchmark::State& state)
{
    setUpDefaultOutputs();
    int line = 0;
    for (auto _ : state)
        NModuleLog("Muted", &line, 3, "frame %d took %.2f ms", line++, 16.6);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ModuleLogLine)->Arg(3)->Arg(1)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_ModuleLogDisabledModule)->Threads(1)->Threads(8)->UseRealTime();

} // namespace loggerbench
