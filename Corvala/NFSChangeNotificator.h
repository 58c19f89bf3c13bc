// Watches one directory and calls its callbacks, on the run loop of the
// thread that started it, when an entry of the directory is added, removed
// or renamed. Changes inside subdirectories and to the contents of files do
// not count; several quick changes may come as one call, so a callback
// learns that something changed, not what.
#pragma once

#include "NCallback.h"
#include "NInherits.h"
#include "NResult.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NFSChangeNotificator);

class NFSChangeNotificator : public NInherits<NFSChangeNotificator, NObject, NFSChangeNotificator_className> {
public:
    // A new notificator of this platform, idle.
    static NSmartPtr<NFSChangeNotificator> notificator();

    // The folder to watch; set it before start (a running watch is not moved).
    virtual void setPath(NString* path) { m_path = path; }
    NSmartPtr<NString> path() const { return m_path; }
    // 0 when watching (at once when already watching), else a failure code
    // with nothing left open. Call start and stop on the same thread, one
    // with a run loop: the callbacks run there.
    virtual NResult start() = 0;
    // Back to idle; harmless when idle.
    virtual void stop() = 0;

    // Called with the notificator and the watched path.
    NCallback<NSmartPtr<NFSChangeNotificator>, NSmartPtr<NString>> changeCallback;

protected:
    NFSChangeNotificator() = default;

    NSmartPtr<NString> m_path;
};
