// The demo window's map chart with its real chart view: choosing the map
// type reads the world map from the shell's resources through the Qt
// services, and the map series gets a point for every country but
// Antarctica, each with its country's shape.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTest>

#include <memory>
#include <set>
#include <string>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "MainController.h"
#include "MetalTestSupport.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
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
    auto controller = std::make_unique<MainController>(demo::makeViewChartController);
    controller->window()->resize(900, 600);
    controller->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    auto* view = dynamic_cast<vistra::VistraView*>(controller->chartArea()->chartView());
    ASSERT_TRUE(view && view->chart());
    auto* types = controller->window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    ASSERT_TRUE(types);
    const int index = types->findText(QStringLiteral("Map"));
    ASSERT_GE(index, 0);
    types->setCurrentIndex(index);
    emit types->activated(index);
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

} // namespace worldmapwindowtests
