// The POSIX thread.
#pragma once

#include <pthread.h>

#include "NThread.h"

N_DECLARE_CLASSNAME(NThreadPosix);

class NThreadPosix : public NInherits<NThreadPosix, NThread, NThreadPosix_className> {
public:
    NThreadPosix(const char* name, bool retainTarget);
    ~NThreadPosix() override;

    NSmartPtr<NSelector> selector() override;
    void setSelector(NSelector* selector) override;
    NResult setPriority(NThreadPriority priority) override;
    void start() override;
    // Names the calling system thread (the only one the system lets us name).
    void setName(const char* name) override;
    void waitForTermination() override;
    void detach();

    // Runs the selector's body.
    static void perform(NSelector* selector);

private:
    static void* threadBody(void* argument);
    NResult applyPriority();

    pthread_t m_handle;
    NSmartPtr<NSelector> m_selector;
    bool m_retainTarget;
    bool m_started;
    bool m_joined;
    NThreadPriority m_priority;
};
