// Drives the foundation's main-thread queue (NMainThreadDispatcher) from
// Qt's event loop: whatever thread posts work, the queue's wake-up handler
// posts one event to the Qt main thread, where the pending items run; work
// posted with a delay is run by a timer armed for the next item's due time.
// Posts that arrive while such an event is already on its way are carried
// by it, so a burst of posts costs one event.
//
// install() is called on the main thread once a QCoreApplication exists
// (the host view does it when it is made); the driver lives as long as
// the application object and takes its handler back from the queue as the
// application goes, so a late post from another thread finds no handler
// rather than a destroyed driver.
#pragma once

class NGLQtMainThreadDriver {
public:
    // Idempotent. The queue's work already waiting is run soon after.
    static void install();
    static bool isInstalled();
};
