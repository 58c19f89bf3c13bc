// The demo window's map chart with its real chart view: choosing the map
// type reads the world map from the shell's resources through the Qt
// services, and the map series gets a point for every country but
// Antarctica, each with its country's shape; drawn on Metal (lavapipe) and
// read back, the countries cover the land in the scheme's colours, the
// oceans stay clear, and a click on a country shows its name.
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <cmath>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "MainController.h"
#include "MetalTestSupport.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraTooltip.h"
#include "VistraView.h"

namespace worldmapwindowtests {

// The identifiers of the checked-in map but Antarctica's, as Python's json
// module reads them.
std::set<std::string> pythonIdentifiers()
{
    const std::string script = "import json, sys\n"
                               "path = sys.stdin.readline().strip()\n"
                               "for f in json.load(open(path, encoding='utf-8'))['features']:\n"
                               "    if f['id'] != 'ATA':\n"
                               "        print(f['id'])\n";
    std::set<std::string> identifiers;
    std::string lines = testsupport::runPython(script, DEMO_SOURCE_DIR "/../../tools/world-geojson/world.geo.json\n");
    size_t start = 0;
    for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        identifiers.insert(lines.substr(start, end - start));
    return identifiers;
}

TEST(DemoWorldMapWindow, TheMapTypeReadsTheBundledMapIntoOnePointPerCountry)
{
    metaltest::selectSoftwareRenderer();
    std::unique_ptr<MainController> controller;
    vistra::VistraView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(controller, demo::makeViewChartController, 900, 600, view));
    ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*controller, "Map"));
    QCoreApplication::processEvents();

    std::shared_ptr<vistra::Vistra> chart = view->chart();
    ASSERT_EQ(chart->series().size(), 1u);
    auto map = std::dynamic_pointer_cast<vistra::VistraMapSeries>(chart->series()[0]);
    ASSERT_TRUE(map && map->points());
    std::set<std::string> identifiers;
    for (const auto& point : *map->points()) {
        auto shape = std::dynamic_pointer_cast<vistra::VistraMapShape>(point->currentState()->marker());
        ASSERT_TRUE(shape);
        identifiers.insert(shape->identifier());
    }
    EXPECT_EQ(identifiers.size(), map->points()->size());
    EXPECT_EQ(identifiers, pythonIdentifiers());
    EXPECT_EQ(chart->maxZoom(), 1000.0f);

    controller.reset();
    QCoreApplication::processEvents();
}

// A pixel of a country: a colour of some saturation, neither the light
// background nor the dark text.
bool isLand(const QImage& image, int x, int y)
{
    const QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
    return colour.hsvSaturationF() >= 0.25 && colour.valueF() >= 0.25;
}

// Where a position (degrees) falls in the picture, given the box of the
// map's pixels and the bounds (degrees) of what the map shows: the map is
// fitted with its proportions kept, in the same projection as the reader's.
struct MapPlacement {
    QRect box;
    double west, east, south, north;
    static double mercatorY(double latitude) { return std::log(std::tan(latitude * 0.017453 * 0.5 + M_PI / 4)); }
    QPoint at(double longitude, double latitude) const
    {
        const double x = box.left() + (longitude - west) / (east - west) * box.width();
        const double y =
            box.top() + (mercatorY(north) - mercatorY(latitude)) / (mercatorY(north) - mercatorY(south)) * box.height();
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    }
};

// The box of the picture's land pixels.
QRect landBox(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isLand(image, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The bounds (degrees) of every country but Antarctica, as Python reads
// the checked-in map: west east south north.
MapPlacement pythonPlacement(const QRect& box)
{
    const std::string script =
        "import json, sys\n"
        "path = sys.stdin.readline().strip()\n"
        "xs, ys = [], []\n"
        "for f in json.load(open(path, encoding='utf-8'))['features']:\n"
        "    if f['id'] == 'ATA':\n"
        "        continue\n"
        "    g = f['geometry']\n"
        "    for polygon in [g['coordinates']] if g['type'] == 'Polygon' else g['coordinates']:\n"
        "        for x, y in polygon[0]:\n"
        "            xs.append(x)\n"
        "            ys.append(y)\n"
        "print(min(xs), max(xs), min(ys), max(ys))\n";
    std::istringstream python(
        testsupport::runPython(script, DEMO_SOURCE_DIR "/../../tools/world-geojson/world.geo.json\n"));
    MapPlacement placement{box, 0, 0, 0, 0};
    python >> placement.west >> placement.east >> placement.south >> placement.north;
    return placement;
}

TEST(DemoWorldMapWindow, TheMapCoversTheLandNotTheOceansAndAClickShowsTheCountrysName)
{
    metaltest::selectSoftwareRenderer();
    std::unique_ptr<MainController> controller;
    vistra::VistraView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(controller, demo::makeViewChartController, 1100, 800, view));
    ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*controller, "Map"));
    QCoreApplication::processEvents();

    // The picture once the map is drawn and has stopped changing.
    QImage shot;
    QRect box;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QImage next = view->captureScreenshot();
            if (next.isNull())
                return false;
            next = next.convertToFormat(QImage::Format_RGB32);
            const QRect nextBox = landBox(next);
            const bool settled = !shot.isNull() && nextBox.width() > next.width() / 2 && nextBox == box && next == shot;
            shot = next;
            box = nextBox;
            return settled;
        },
        120000))
        << "the map was not drawn";
    shot.save(QStringLiteral("/tmp/vistrane-demo-world-map.png"));
    const MapPlacement map = pythonPlacement(box);
    ASSERT_LT(map.west, map.east);

    struct Place {
        const char* name;
        double longitude, latitude;
        bool land;
    };
    // Inland spots and open sea, a few hundred kilometres from any coast;
    // the sea ones lie where rings running across the antimeridian or
    // twisted into loops drew their wedges and lines.
    const Place places[] = {
        {"Brazil", -50, -10, true},
        {"Russia (Siberia)", 100, 62, true},
        {"Australia", 134, -25, true},
        {"Canada", -110, 58, true},
        {"Chad", 19, 15, true},
        {"North Atlantic", -40, 40, false},
        {"Labrador Sea", -53, 58, false},
        {"Hudson Bay", -86, 59, false},
        {"South Atlantic", -15, -30, false},
        {"North Pacific", -150, 30, false},
        {"South Pacific, Fiji's latitude", -130, -16.3, false},
        {"South Pacific, far south", -120, -50, false},
        {"Indian Ocean", 80, -20, false},
        {"Bering Sea", -175, 58, false},
    };
    for (const Place& place : places) {
        const QPoint pixel = map.at(place.longitude, place.latitude);
        ASSERT_TRUE(shot.rect().contains(pixel)) << place.name;
        // A 5 x 5 patch, so that a border line counts as neither.
        int land = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                land += isLand(shot, pixel.x() + dx, pixel.y() + dy) ? 1 : 0;
        if (place.land)
            EXPECT_GE(land, 20) << place.name << " at " << pixel.x() << "," << pixel.y();
        else
            EXPECT_EQ(land, 0) << place.name << " at " << pixel.x() << "," << pixel.y();
    }

    // A click on Brazil shows its name.
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->parent() && window->isVisible())
            target = window;
    ASSERT_TRUE(target);
    const QPoint brazil = map.at(-50, -10);
    const double ratio = shot.devicePixelRatio();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(int(brazil.x() / ratio), int(brazil.y() / ratio)));
    std::shared_ptr<vistra::Vistra> chart = view->chart();
    std::shared_ptr<vistra::VistraPoint> shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown.reset();
            for (const auto& point : *chart->series()[0]->points())
                if (point->tooltip() && point->tooltip()->visible())
                    shown = point;
            return shown != nullptr;
        },
        60000))
        << "no tooltip after the click";
    auto shape = std::dynamic_pointer_cast<vistra::VistraMapShape>(shown->currentState()->marker());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->identifier(), "BRA");
    EXPECT_EQ(shown->tooltip()->text(), std::optional<std::string>("Brazil"));
    QTest::qWait(1000);
    view->captureScreenshot().save(QStringLiteral("/tmp/vistrane-demo-world-map-click.png"));

    controller.reset();
    QCoreApplication::processEvents();
}

} // namespace worldmapwindowtests
