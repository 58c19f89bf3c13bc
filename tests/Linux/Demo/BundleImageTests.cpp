// The bundle images the build draws and the world map are built into the
// shell's resources, where the chart controller looks them up by name.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace bundleimages {

TEST(DemoBundleImages, ShellResourcesHoldEveryImageAtItsSize)
{
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {
        {"slider-light.png", 24, 6},           {"slider-dark@2x.png", 48, 12},    {"handler-dark.png", 32, 32},
        {"play-light@2x.png", 64, 64},         {"play-pushed-image.png", 32, 32}, {"pause-dark.png", 32, 32},
        {"pause-pushed-light@2x.png", 64, 64}, {"background.png", 1024, 1024},
    };
    for (const Case& c : cases) {
        QImage image(QString(":/resources/") + c.name);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.width(), c.width) << c.name;
        EXPECT_EQ(image.height(), c.height) << c.name;
    }
    EXPECT_TRUE(QImage(":/resources/background.png").hasAlphaChannel() == false
                || QImage(":/resources/background.png").pixelColor(10, 10).alpha() == 255);
    EXPECT_TRUE(QImage(":/resources/play-light.png").hasAlphaChannel());
}

} // namespace bundleimages

namespace bundlemap {

// The map chart's world map, as the chart controller's resources service
// reads it: the checked-in file, byte for byte.
TEST(DemoBundleResources, ShellResourcesHoldTheWorldMapAsCheckedIn)
{
    QFile file(":/resources/world.geo.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::string source = testsupport::readFile(DEMO_SOURCE_DIR "/../../tools/world-geojson/world.geo.json");
    ASSERT_GT(source.size(), 1000u);
    EXPECT_TRUE(std::string(bytes.constData(), size_t(bytes.size())) == source);
}

} // namespace bundlemap
