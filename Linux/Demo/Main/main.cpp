// The demo application: the window controller over the chart area.
#include <QApplication>
#include <QMainWindow>

#include "MainController.h"
#include "RecordingChartController.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrane"));

    // The chart controller's stand-in takes the window's calls until the
    // demo charts exist.
    MainController controller([](ChartArea* chart) { return std::make_unique<demo::RecordingChartController>(chart); });
    controller.window()->show();
    return application.exec();
}
