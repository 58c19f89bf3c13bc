/*
 * Paces frames from a thread that sleeps until the next refresh is due, and turns Qt's screen
 * signals into begin and end calls. The output must be set before start() and cannot be replaced
 * while the link runs, so run() reads it without the lock. m_mutex guards m_stopping, while the
 * period is atomic and may change between two ticks.
 */
#include "NGLQtDisplayLink.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

#include <chrono>

int32_t NGLQtDisplayLink::createWithActiveDisplays(std::unique_ptr<NGLQtDisplayLink>& link)
{
    // Cleared first, so a failure leaves the caller with null and not an older link.
    link.reset();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QGuiApplication::screens().isEmpty())
        return kNGLDisplayLinkInvalidDisplay;
    link.reset(new NGLQtDisplayLink());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        if (screen->refreshRate() > 1)
            link->m_period = 1.0 / screen->refreshRate();
    return kNGLDisplayLinkSuccess;
}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined here.
NGLQtDisplayLink::~NGLQtDisplayLink() { NGLQtDisplayLink::stop(); }

int32_t NGLQtDisplayLink::setOutputCallback(Output output)
{
    if (!output)
        return kNGLDisplayLinkInvalidArgument;
    if (m_running)
        return kNGLDisplayLinkAlreadyRunning;
    m_output = std::move(output);
    return kNGLDisplayLinkSuccess;
}

int32_t NGLQtDisplayLink::setCurrentDisplayFromOpenGLContext(QOpenGLContext* context, QWindow* window)
{
    if (!context || !window)
        return kNGLDisplayLinkInvalidArgument;
    QScreen* screen = window->screen();
    if (!screen)
        return kNGLDisplayLinkInvalidDisplay;
    // A rate of 1 or less counts as unknown and gives 60 Hz; 144 Hz gives about 6.9 ms.
    m_period = screen->refreshRate() > 1 ? 1.0 / screen->refreshRate() : 1.0 / 60.0;
    return kNGLDisplayLinkSuccess;
}

int32_t NGLQtDisplayLink::start()
{
    if (!m_output)
        return kNGLDisplayLinkCallbacksNotSet;
    if (m_running)
        return kNGLDisplayLinkAlreadyRunning;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Left true by an earlier stop(), it would end the new thread at its first wait.
        m_stopping = false;
    }
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return kNGLDisplayLinkSuccess;
}

int32_t NGLQtDisplayLink::stop()
{
    if (!m_running)
        return kNGLDisplayLinkNotRunning;
    {
        // The lock is released before join(), because the thread needs it to wake and see the
        // flag. The output must not call stop(), as the thread would then join itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_running = false;
    return kNGLDisplayLinkSuccess;
}

void NGLQtDisplayLink::run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point next = Clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Counts from the last due time, not from now, so the callback's duration adds no drift.
        // With a period of 10 ms and a tick due at 100, a callback ending at 104 is followed by
        // one at 110; ending at 135, by one at once and the next at 145.
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_period.load()));
        // A late thread does not catch up with the refreshes it missed.
        Clock::time_point now = Clock::now();
        if (next < now)
            next = now;
        // True means a stop was asked for; false means the refresh is due.
        if (m_wake.wait_until(lock, next, [this] { return m_stopping; }))
            return;
        // Unlocked during the callback so that stop() can set its flag meanwhile.
        lock.unlock();
        ++m_callbacks;
        m_output();
        lock.lock();
        if (m_stopping)
            return;
    }
}

// ------------------------------------------------------------ reconfiguration

int32_t NGLQtDisplayReconfiguration::registerCallback(Callback callback,
                                                      std::unique_ptr<NGLQtDisplayReconfiguration>& registration)
{
    registration.reset();
    if (!callback)
        return kNGLDisplayLinkInvalidArgument;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return kNGLDisplayLinkError;
    registration.reset(new NGLQtDisplayReconfiguration(std::move(callback)));
    return kNGLDisplayLinkSuccess;
}

NGLQtDisplayReconfiguration::NGLQtDisplayReconfiguration(Callback callback) : m_callback(std::move(callback))
{
    auto* application = static_cast<QGuiApplication*>(QCoreApplication::instance());
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // A screen added later is watched like those present at the start. With this object as the
    // receiver, the connections end when it is destroyed.
    QObject::connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    QObject::connect(application, &QGuiApplication::screenRemoved, this, [this](QScreen*) { changed(); });
}

void NGLQtDisplayReconfiguration::watch(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, this, [this] { changed(); });
    QObject::connect(screen, &QScreen::refreshRateChanged, this, [this] { changed(); });
}

void NGLQtDisplayReconfiguration::changed()
{
    // Qt's signals tell of a change once, so both calls are made back to back.
    m_callback(kNGLDisplayBeginConfigurationFlag);
    m_callback(0);
}
