// The window-system stand-ins of the OpenGL host view, shaped like the
// display calls it makes: each answers 0 or a non-zero code, which the view
// logs with the call's name before it goes on.
//
// NGLQtDisplayLink paces frames like a display link: once started, a
// thread of its own calls the output callback once per refresh period of
// the display chosen with setCurrentDisplayFromOpenGLContext (the screen
// of the window the OpenGL context draws into; 60 Hz until one is chosen
// or when the screen tells no rate). The callback runs on that thread; it
// must only hand the work to the main thread. stop() (and the destructor)
// returns once no callback runs or will run.
//
// NGLQtDisplayReconfiguration calls its callback on the main thread around
// every change of the screens (one added or removed, a new geometry or
// refresh rate): first with kNGLDisplayBeginConfigurationFlag, then without.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QOpenGLContext;
class QScreen;
class QWindow;

enum : int32_t {
    kNGLDisplayLinkSuccess = 0,
    kNGLDisplayLinkError = -6660,
    kNGLDisplayLinkInvalidArgument = -6661,
    kNGLDisplayLinkInvalidDisplay = -6670,
    kNGLDisplayLinkAlreadyRunning = -6671,
    kNGLDisplayLinkNotRunning = -6672,
    kNGLDisplayLinkCallbacksNotSet = -6673,
};

constexpr uint32_t kNGLDisplayBeginConfigurationFlag = 1u << 0;

class NGLQtDisplayLink {
public:
    using Output = std::function<void()>;

    // A link over the screens there are: kNGLDisplayLinkInvalidDisplay and
    // no link without a Qt application or a screen.
    static int32_t createWithActiveDisplays(std::unique_ptr<NGLQtDisplayLink>& link);

    virtual ~NGLQtDisplayLink();

    virtual int32_t setOutputCallback(Output output);
    // The display of the window the context draws into; invalid argument
    // without a context or a window, invalid display when the window has
    // no screen.
    virtual int32_t setCurrentDisplayFromOpenGLContext(QOpenGLContext* context, QWindow* window);
    virtual int32_t start();
    virtual int32_t stop();

    bool isRunning() const { return m_running; }
    // Seconds between two callbacks.
    double period() const { return m_period; }
    uint64_t callbackCount() const { return m_callbacks; }

protected:
    NGLQtDisplayLink() = default;

private:
    void run();

    Output m_output;
    std::atomic<double> m_period{1.0 / 60.0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_callbacks{0};
};

class NGLQtDisplayReconfiguration : public QObject {
public:
    using Callback = std::function<void(uint32_t flags)>;

    // kNGLDisplayLinkInvalidArgument without a callback, kNGLDisplayLinkError
    // without a Qt application.
    static int32_t registerCallback(Callback callback, std::unique_ptr<NGLQtDisplayReconfiguration>& registration);

    // Removes the callback.
    ~NGLQtDisplayReconfiguration() override = default;

private:
    explicit NGLQtDisplayReconfiguration(Callback callback);
    void watch(QScreen* screen);
    void changed();

    Callback m_callback;
};
