// The wait handle over a pipe: signalled while one byte sits in it.
#pragma once

#include "NMutexInlineRec.h"
#include "NWaitHandle.h"

N_DECLARE_CLASSNAME(NWaitHandlePosix);

class NWaitHandlePosix : public NInherits<NWaitHandlePosix, NWaitHandle, NWaitHandlePosix_className> {
public:
    NWaitHandlePosix() = default;
    ~NWaitHandlePosix() override;

    void reset() override;
    NResult wait(double seconds) override;
    void signal() override;
    // Makes the pipe (close-on-exec): 0, or the system's error.
    NResult init() override;
    int64_t nativeHandle() override;

    // The poll(2) time-out for a wait of `seconds`: -1 (no limit) when
    // negative or not a number, at least 1 ms for any positive wait, at most
    // the largest int.
    static int pollMilliseconds(double seconds);

private:
    NMutexInlineRec m_mutex;
    bool m_signalled = false;
    int m_readDescriptor = -1;
    int m_writeDescriptor = -1;
};
