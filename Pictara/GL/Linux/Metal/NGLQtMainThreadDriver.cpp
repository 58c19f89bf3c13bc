/*
 * Ties the wake-up handler of the queue to a QObject living in Qt's main thread. A post reaches
 * DriverLink::wake, which posts an event; Driver::event runs the pending items, then wakes itself
 * again or arms the timer for the next one. Handler and driver share ownership of the link, so the
 * handler never holds a pointer to the driver itself.
 */
#include "NGLQtMainThreadDriver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "Linux/NMainThreadDispatcher.h"
#include "NDebug.h"

namespace {

const QEvent::Type kRunPendingEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// What the queue's wake-up handler holds: the driver while it lives, under
// a mutex, since the handler runs on whichever thread posts.
struct DriverLink {
    std::mutex mutex;
    QObject* driver = nullptr;
    std::atomic<bool> eventPending{false};

    void wake()
    {
        if (eventPending.exchange(true))
            return;
        // Held across the test and the post, so the destructor cannot clear the pointer between
        // them.
        std::lock_guard<std::mutex> lock(mutex);
        if (driver)
            QCoreApplication::postEvent(driver, new QEvent(kRunPendingEvent));
        else
            eventPending = false;
    }
};

class Driver : public QObject {
public:
    explicit Driver(QObject* parent) : QObject(parent), m_link(std::make_shared<DriverLink>())
    {
        m_link->driver = this;
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_link->wake(); });
        std::shared_ptr<DriverLink> link = m_link;
        NMainThreadDispatcher::shared().setWakeUpHandler([link] { link->wake(); });
        // Work posted before the driver existed.
        m_link->wake();
    }

    ~Driver() override
    {
        NMainThreadDispatcher::shared().setWakeUpHandler(nullptr);
        // Waits for a wake in progress on another thread to finish its post; Qt drops events still
        // queued for a destroyed object.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->driver = nullptr;
        s_installed = nullptr;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != kRunPendingEvent)
            return QObject::event(event);
        // Posts made while the items run wake the driver again.
        m_link->eventPending = false;
        NMainThreadDispatcher& queue = NMainThreadDispatcher::shared();
        queue.runPending();
        double wait = queue.secondsUntilNextItem();
        // An item already due gets a new event instead of a loop here, so Qt can handle other
        // events in between. A negative wait arms nothing. Rounding up keeps the timer from firing
        // early: 0.0123 s becomes 13 ms, not 12.
        if (wait == 0)
            m_link->wake();
        else if (wait > 0)
            m_timer.start(int(std::ceil(wait * 1000)));
        return true;
    }

    static Driver* s_installed;

private:
    std::shared_ptr<DriverLink> m_link;
    QTimer m_timer;
};

Driver* Driver::s_installed = nullptr;

} // namespace

void NGLQtMainThreadDriver::install()
{
    NAssert(QCoreApplication::instance(), "NGLQtMainThreadDriver: no Qt application");
    NAssert(NMainThreadDispatcher::isMainThread(), "NGLQtMainThreadDriver: install off the main thread");
    if (!Driver::s_installed)
        Driver::s_installed = new Driver(QCoreApplication::instance());
}

bool NGLQtMainThreadDriver::isInstalled() { return Driver::s_installed != nullptr; }
