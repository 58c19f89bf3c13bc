// The demo application: the window controller over the chart area, in the
// system's language when the application has a translation for it, with the
// chart controller driving a public chart.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QMetaObject>
#include <QTimer>
#include <QTranslator>

#include "ChartController.h"
#include "MainController.h"
#include "NGLQtMainThreadDriver.h"
#include "Vistra.h"

namespace {

// A bundle image of the shell's resources; "@2x" names are drawn at twice
// the scale.
std::optional<vistra::Image> bundleImage(const std::string& name)
{
    QImage image(QStringLiteral(":/resources/") + QString::fromStdString(name));
    if (image.isNull())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGBA8888);
    vistra::Image made;
    made.width = image.width();
    made.height = image.height();
    made.premultiplied = false;
    made.scale = name.find("@2x") != std::string::npos ? 2.0f : 1.0f;
    made.pixels.resize(size_t(made.width) * size_t(made.height) * 4);
    for (int row = 0; row < made.height; ++row)
        std::copy_n(image.constScanLine(row), size_t(made.width) * 4,
                    made.pixels.data() + size_t(row) * made.width * 4);
    return made;
}

demo::ChartServices qtChartServices()
{
    demo::ChartServices services;
    services.localizedString = [](const std::string& key) {
        return QCoreApplication::translate("ChartController", key.c_str()).toStdString();
    };
    services.image = bundleImage;
    services.performAfterDelay = [](double seconds, std::function<void()> call) {
        QTimer::singleShot(int(seconds * 1000), qApp, std::move(call));
    };
    services.dispatchMain = [](std::function<void()> call) {
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
    return services;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrane"));
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("vistrane-demo"), QStringLiteral("_"),
                        QStringLiteral(":/translations")))
        QApplication::installTranslator(&translator);
    NGLQtMainThreadDriver::install();

    // Until the chart view takes the chart area's place, the controller
    // builds its charts in a chart of its own, which takes and processes
    // the data without drawing them.
    MainController controller([](ChartArea*) -> std::shared_ptr<demo::ChartControlling> {
        return demo::ChartController::create(vistra::Vistra::create(), qtChartServices());
    });
    controller.window()->show();
    return application.exec();
}
