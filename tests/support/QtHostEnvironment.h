// The X server of a test program's own and its Qt application, for the
// host views' tests: made before the first test, and gone after the last
// one in the reverse order, the application (with its connection to the
// server) first. Header only: the test library itself does not link Qt.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "VirtualDisplay.h"

namespace testsupport {

// The window system unloads Mesa's OpenGL driver as the application goes;
// the leak checker would then count what the driver keeps for the
// process's life as the program's. A first context loads the driver, which
// stays mapped from then on: give it as `started` of the environment below
// in programs that draw with OpenGL.
inline void keepOpenGLDriverLoaded()
{
    QOpenGLContext probe;
    probe.create();
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.size() > 7 && path.compare(path.size() - 7, 7, "_dri.so") == 0)
                dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

class QtHostEnvironment : public ::testing::Environment {
public:
    // `programName` is the application's argv[0]; the `environment`
    // variables are set before the application is made, and `started` runs
    // once it is.
    explicit QtHostEnvironment(std::string programName,
                               std::vector<std::pair<const char*, const char*>> environment = {},
                               std::function<void()> started = nullptr)
        : m_programName(std::move(programName)), m_environment(std::move(environment)), m_started(std::move(started))
    {
    }

    void SetUp() override
    {
        m_screen = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(m_screen->start(640, 480)) << "Xvfb did not start";
        setenv("DISPLAY", m_screen->name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const auto& [name, value] : m_environment)
            setenv(name, value, 1);
        setenv("QT_SCALE_FACTOR", "2", 1);
        unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
        m_argv[0] = m_programName.data();
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        if (m_started)
            m_started();
        m_displayName = m_screen->name();
    }

    void TearDown() override
    {
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
        m_application.reset();
        m_screen.reset();
    }

    const std::string& displayName() const { return m_displayName; }

private:
    std::string m_programName;
    std::vector<std::pair<const char*, const char*>> m_environment;
    std::function<void()> m_started;
    // The application keeps the arguments it is made with.
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::string m_displayName;
    std::unique_ptr<VirtualDisplay> m_screen;
    std::unique_ptr<QApplication> m_application;
};

} // namespace testsupport
