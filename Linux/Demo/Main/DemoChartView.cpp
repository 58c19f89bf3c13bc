#include "DemoChartView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QTimer>

#include <optional>
#include <string>

#include "ChartArea.h"
#include "ChartController.h"
#include "VistraView.h"

namespace demo {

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

ChartServices qtChartServices()
{
    ChartServices services;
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

std::shared_ptr<ChartControlling> makeViewChartController(ChartArea* area)
{
    auto* view = new vistra::VistraView(area);
    area->setChartView(view);
    if (!view->chart())
        return nullptr;
    return ChartController::create(view->chart(), qtChartServices());
}

} // namespace demo
