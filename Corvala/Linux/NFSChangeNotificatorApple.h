// The change notificator over inotify: one watch of the folder's entries
// (created, deleted, moved in or out), its descriptor a run-loop source of
// the starting thread's loop. Each delivery reads every queued event and
// calls the callbacks once.
#pragma once

#include <cstdint>

#include "MRunLoopSource.h"
#include "NFSChangeNotificator.h"

class NFileHandle;
class NRunLoop;

N_DECLARE_CLASSNAME(NFSChangeNotificatorApple);

class NFSChangeNotificatorApple
    : public NInherits<NFSChangeNotificatorApple, NFSChangeNotificator, NFSChangeNotificatorApple_className> {
public:
    NFSChangeNotificatorApple();
    ~NFSChangeNotificatorApple() override;

    // -506 for a missing folder, the mapped error number of another failure
    // of inotify, -1 when the calling thread has no run loop.
    NResult start() override;
    void stop() override;

    // Reads what the queue holds; calls the callbacks once when it held any
    // event. Runs on the loop's thread.
    void queueFired();

private:
    class Relay;

    // The queue's descriptor, owned (closed once, when released).
    NSmartPtr<NFileHandle> m_queue;
    NSmartPtr<NRunLoop> m_runLoop;
    NSmartPtr<Relay> m_relay;
};
