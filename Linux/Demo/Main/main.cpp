// The demo application: the window controller over the chart area, in the
// system's language when the application has a translation for it.
#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

#include "MainController.h"
#include "RecordingChartController.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrane"));
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("vistrane-demo"), QStringLiteral("_"),
                        QStringLiteral(":/translations")))
        QApplication::installTranslator(&translator);

    // The chart controller's stand-in takes the window's calls until the
    // demo charts exist.
    MainController controller([](ChartArea* chart) { return std::make_unique<demo::RecordingChartController>(chart); });
    controller.window()->show();
    return application.exec();
}
