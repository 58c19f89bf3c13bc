// The demo window with its real chart view: the Column chart drawn on
// Metal (lavapipe) in the window's chart area, read back pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <array>
#include <cmath>
#include <memory>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "MainController.h"
#include "MetalTestSupport.h"
#include "VistraView.h"

namespace chartviewwindowtests {

// The hues (degrees) of the first series colours of scheme 0's light
// palette: cyan, yellow-green, pink, blue, green.
constexpr std::array<double, 5> kSeriesHues = {191.0, 65.0, 338.0, 234.0, 129.0};

// How many pixels of the image's middle part (the plot, without title and
// margins) have a saturated colour within a few degrees of each hue.
std::array<int, kSeriesHues.size()> countSeriesPixels(const QImage& shot)
{
    std::array<int, kSeriesHues.size()> counts{};
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = image.height() / 6; y < image.height() * 5 / 6; ++y)
        for (int x = image.width() / 6; x < image.width() * 5 / 6; ++x) {
            QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
            if (colour.hsvSaturationF() < 0.3 || colour.valueF() < 0.25 || colour.hsvHueF() < 0)
                continue;
            double hue = colour.hsvHueF() * 360.0;
            for (size_t i = 0; i < kSeriesHues.size(); ++i) {
                double distance = std::fabs(hue - kSeriesHues[i]);
                if (std::min(distance, 360.0 - distance) <= 8.0)
                    ++counts[i];
            }
        }
    return counts;
}

int seriesSeen(const std::array<int, kSeriesHues.size()>& counts)
{
    int seen = 0;
    for (int count : counts)
        seen += count >= 40 ? 1 : 0;
    return seen;
}

class ChartViewWindowTest : public ::testing::Test {
protected:
    // The processor's Vulkan driver, kept mapped for the process's life: a
    // driver unloaded with the device leaves the leak checker frames it
    // cannot name, so what the driver keeps would count as the program's.
    static void SetUpTestSuite() { metaltest::selectSoftwareRenderer(); }

    void SetUp() override
    {
        m_controller = std::make_unique<MainController>(demo::makeViewChartController);
        m_controller->window()->resize(1100, 800);
        m_controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller->window()));
        m_view = dynamic_cast<vistra::VistraView*>(m_controller->chartArea()->chartView());
        ASSERT_TRUE(m_view);
        ASSERT_TRUE(m_view->chart());
    }
    void TearDown() override
    {
        m_controller.reset();
        QCoreApplication::processEvents();
    }

    // Waits until a screenshot of the chart area shows at least `wanted`
    // series colours; returns the last one's counts.
    std::array<int, kSeriesHues.size()> waitForSeries(int wanted, QImage& shot)
    {
        std::array<int, kSeriesHues.size()> counts{};
        [[maybe_unused]] bool drawn = QTest::qWaitFor(
            [&] {
                shot = m_view->captureScreenshot();
                if (shot.isNull())
                    return false;
                counts = countSeriesPixels(shot);
                return seriesSeen(counts) >= wanted;
            },
            15000);
        return counts;
    }

    std::unique_ptr<MainController> m_controller;
    vistra::VistraView* m_view = nullptr;
};

// The share of pixels (0-1) that differ by more than a little in any channel.
double changedShare(const QImage& first, const QImage& second)
{
    if (first.size() != second.size())
        return 1.0;
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    int64_t changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24
                || std::abs(qBlue(p) - qBlue(q)) > 24)
                ++changed;
        }
    return double(changed) / double(int64_t(a.width()) * a.height());
}

TEST_F(ChartViewWindowTest, ColumnChartShowsTheSchemeColoursIn2DAnd3D)
{
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    auto* button3D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button3D"));
    ASSERT_TRUE(button2D && button3D);

    QTest::mouseClick(button2D, Qt::LeftButton);
    QImage flat;
    auto counts = waitForSeries(3, flat);
    ASSERT_FALSE(flat.isNull());
    EXPECT_GE(seriesSeen(counts), 3) << "2D: " << counts[0] << " " << counts[1] << " " << counts[2];

    // 3D: the picture turns into the rotated box (a large part of it
    // changes), and the lit faces of the columns keep the series' hues.
    QTest::mouseClick(button3D, Qt::LeftButton);
    QImage deep;
    bool turned = QTest::qWaitFor(
        [&] {
            deep = m_view->captureScreenshot();
            return !deep.isNull() && changedShare(flat, deep) > 0.05;
        },
        15000);
    ASSERT_TRUE(turned) << "the 3D chart never replaced the 2D one";
    // Let the transition settle before reading the colours.
    QTest::qWait(1500);
    counts = waitForSeries(3, deep);
    deep.save(QStringLiteral("/tmp/vistrane-demo-window-3d.png"));
    EXPECT_GE(seriesSeen(counts), 3) << "3D: " << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3]
                                     << " " << counts[4];
}

TEST_F(ChartViewWindowTest, PieAndDoughnutChartsShowTheirSlicesInTheSchemeColoursIn2DAnd3D)
{
    auto* types = m_controller->window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    auto* button3D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button3D"));
    ASSERT_TRUE(types && button2D && button3D);
    for (QToolButton* dimension : {button2D, button3D}) {
        QTest::mouseClick(dimension, Qt::LeftButton);
        for (const char* name : {"Pie", "Doughnut"}) {
            const int index = types->findText(QString::fromUtf8(name));
            ASSERT_GE(index, 0) << name;
            types->setCurrentIndex(index);
            emit types->activated(index);
            // Past the slices' unfolding.
            QTest::qWait(1500);
            QImage shot;
            auto counts = waitForSeries(3, shot);
            ASSERT_FALSE(shot.isNull()) << name;
            const QString file = QStringLiteral("/tmp/vistrane-demo-%1-%2.png")
                                     .arg(QString::fromUtf8(name).toLower(), dimension == button2D ? "2d" : "3d");
            shot.save(file);
            EXPECT_GE(seriesSeen(counts), 3) << name << ": " << counts[0] << " " << counts[1] << " " << counts[2] << " "
                                             << counts[3] << " " << counts[4];
        }
    }
}

TEST_F(ChartViewWindowTest, LineChartDrawsItsSeriesInTheSchemeColours)
{
    auto* types = m_controller->window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    ASSERT_TRUE(types && button2D);
    const int line = types->findText(QStringLiteral("Line"));
    ASSERT_GE(line, 0);
    types->setCurrentIndex(line);
    emit types->activated(line);
    QTest::mouseClick(button2D, Qt::LeftButton);
    // Let the lines' transition settle before reading the colours.
    QTest::qWait(1500);
    QImage shot;
    auto counts = waitForSeries(3, shot);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("/tmp/vistrane-demo-window-line.png"));
    EXPECT_GE(seriesSeen(counts), 3) << "2D: " << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3]
                                     << " " << counts[4];
}

} // namespace chartviewwindowtests
