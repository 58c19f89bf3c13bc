#include "DemoChartView.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "ChartArea.h"
#include "ChartController.h"
#include "VistraView.h"

namespace demo {

namespace {

// A bundle image of the shell's resources, decoded by the engine; "@2x"
// names are drawn at twice the scale.
std::optional<vistra::Image> bundleImage(const std::string& name)
{
    QFile file(QStringLiteral(":/resources/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return vistra::Image::fromData(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                   name.find("@2x") != std::string::npos ? 2.0f : 1.0f);
}

// The bytes of a bundle resource of the shell (the world map).
std::optional<std::vector<uint8_t>> bundleResource(const std::string& name)
{
    QFile file(QStringLiteral(":/resources/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

ChartServices qtChartServices()
{
    ChartServices services;
    services.localizedString = [](const std::string& key) {
        return QCoreApplication::translate("ChartController", key.c_str()).toStdString();
    };
    services.image = bundleImage;
    services.resource = bundleResource;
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
