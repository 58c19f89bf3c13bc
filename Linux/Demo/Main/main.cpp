// The demo application: the window controller over the chart area, in the
// system's language when the application has a translation for it, with the
// chart controller driving the public chart of the chart view in the
// window's chart area.
#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

#include "DemoChartView.h"
#include "MainController.h"
#include "NGLQtMainThreadDriver.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrane"));
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("vistrane-demo"), QStringLiteral("_"),
                        QStringLiteral(":/translations")))
        QApplication::installTranslator(&translator);
    NGLQtMainThreadDriver::install();

    // The streaming charts' audio: the microphone, or with
    // VISTRANE_DEMO_AUDIO=synthetic a source of tones.
    MainController controller(demo::viewChartControllerFactory(demo::demoAudioSourceFromEnvironment()));
    controller.window()->show();
    return application.exec();
}
