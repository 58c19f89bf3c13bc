// The settings row: which groups each type shows, placed from x = 8 on
// without gaps; the panel's lock; the labels' vertical centring.
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "SettingsView.h"
#include "VerticalTextField.h"

namespace settingsrow {

using demotest::ShellTest;
using Calls = std::vector<std::string>;

// The row's views by group, each label before its control.
const std::vector<std::vector<const char*>> kGroups = {
    {"dimensionLabel", "dimensionSettings"},           {"valueAxisTypesSettings"},
    {"numberOfSeriesLabel", "numberOfSeriesSettings"}, {"numberOfYearsLabel", "numberOfYearsSettings"},
    {"resolutionLabel", "resolutionSettings"},         {"functionTypesSettings"},
};

bool within(int64_t type, std::initializer_list<std::pair<int64_t, int64_t>> ranges)
{
    for (auto [first, last] : ranges)
        if (type >= first && type <= last)
            return true;
    return false;
}

// The groups a type shows, from left to right.
std::vector<int> expectedGroups(int64_t type, bool in3D)
{
    std::vector<int> groups;
    if (within(type, {{0, 4}, {6, 9}, {11, 12}, {16, 16}, {24, 27}}))
        groups.push_back(0);
    if (within(type, {{0, 5}}))
        groups.push_back(1);
    if (within(type, {{0, 9}, {14, 16}, {22, 22}}) || (in3D && within(type, {{11, 12}})))
        groups.push_back(2);
    if (within(type, {{0, 9}, {11, 15}, {22, 23}}))
        groups.push_back(3);
    if (within(type, {{24, 28}}))
        groups.push_back(4);
    if (type == 10)
        groups.push_back(5);
    return groups;
}

TEST_F(ShellTest, TheSettingsRowShowsTheTypesGroupsFromEightOnWithoutGaps)
{
    for (int64_t type = 0; type < demo::kTypeCount; ++type)
        for (bool in3D : {false, true}) {
            setDimension(in3D);
            showType(type);
            std::string where = "type " + std::to_string(type) + (in3D ? " in 3D" : " in 2D");
            std::vector<int> expected = expectedGroups(type, in3D);
            int x = 8;
            for (int group = 0; group < int(kGroups.size()); ++group) {
                bool shown = std::find(expected.begin(), expected.end(), group) != expected.end();
                for (const char* name : kGroups[group]) {
                    QWidget* view = child<QWidget>(name);
                    EXPECT_EQ(view->isVisibleTo(m_controller->settingsView()), shown) << where << ": " << name;
                    EXPECT_EQ(view->parentWidget(), m_controller->settingsView()) << name;
                    if (!shown)
                        continue;
                    EXPECT_EQ(view->x(), x) << where << ": " << name;
                    EXPECT_GT(view->width(), 0) << name;
                    x += view->width();
                }
            }
        }
}

// A window made as small as 700 by 500 still shows every group of every
// type's row whole: the row never runs past the panel's right edge, nor the
// panel past the window's.
TEST_F(ShellTest, EveryTypesSettingsRowFitsASmallWindow)
{
    QMainWindow* window = m_controller->window();
    window->resize(700, 500);
    [[maybe_unused]] bool resized = QTest::qWaitFor([&] { return window->width() < 1024; }, 5000);
    QWidget* panel = m_controller->settingsView();
    const int panelRight = panel->mapTo(window, QPoint(panel->width(), 0)).x();
    EXPECT_LE(panelRight, window->width());
    for (int64_t type = 0; type < demo::kTypeCount; ++type)
        for (bool in3D : {false, true}) {
            setDimension(in3D);
            showType(type);
            std::string where = "type " + std::to_string(type) + (in3D ? " in 3D" : " in 2D");
            for (int group : expectedGroups(type, in3D))
                for (const char* name : kGroups[size_t(group)]) {
                    QWidget* view = child<QWidget>(name);
                    EXPECT_LE(view->x() + view->width(), panel->width())
                        << where << ": " << name << " cut off at " << panel->width();
                }
        }
}

TEST_F(ShellTest, LabelsFitTheirTextAndKeepTheirHeight)
{
    for (const char* name : {"dimensionLabel", "numberOfSeriesLabel", "numberOfYearsLabel", "resolutionLabel"}) {
        QLabel* label = child<QLabel>(name);
        EXPECT_EQ(label->width(), label->sizeHint().width()) << name;
        EXPECT_EQ(label->height(), 28) << name;
    }
    EXPECT_EQ(child<QLabel>("numberOfYearsLabel")->text(), "Number of years");
}

TEST_F(ShellTest, ALockedPanelTakesNoClicks)
{
    // Clicks reach the window and find their widget as the user's do.
    QToolButton* button2D = child<QToolButton>("button2D");
    QWindow* window = m_controller->window()->windowHandle();
    QPoint at = button2D->mapTo(m_controller->window(), button2D->rect().center());
    takeCalls();
    m_controller->settingsView()->setUILocked(true);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(takeCalls(), Calls{});
    EXPECT_FALSE(button2D->isChecked());
    m_controller->settingsView()->setUILocked(false);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(takeCalls(), Calls{"changeDimension 0"});
}

// Each slider of the row shows its ticks apart below the groove: in the
// slider's picture, read back, the columns under the groove that carry a
// tick mark are a small share of its width (a mark for every step of a
// long range runs together into one grey bar).
TEST_F(ShellTest, TheSlidersTicksStandApart)
{
    const std::pair<int64_t, const char*> sliders[] = {
        {0, "numberOfSeriesControl"}, {0, "numberOfYearsControl"}, {24, "resolutionControl"}};
    for (auto [type, name] : sliders) {
        showType(type);
        QSlider* slider = child<QSlider>(name);
        ASSERT_TRUE(slider->isVisible()) << name;
        const QImage shot = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QStringLiteral("/tmp/vistrane-demo-slider-%1.png").arg(QString::fromLatin1(name)));
        const QRgb background = shot.pixel(0, shot.height() - 1);
        // The band below the handle, where only the tick marks are drawn.
        int marked = 0;
        for (int x = 0; x < shot.width(); ++x) {
            bool mark = false;
            for (int y = shot.height() * 5 / 6; y < shot.height(); ++y)
                mark = mark || std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 24;
            marked += mark ? 1 : 0;
        }
        EXPECT_LT(marked * 3, shot.width()) << name << ": " << marked << " of " << shot.width() << " columns marked";
    }
}

TEST(VerticalTextField, TextIsCentredInAHigherFrameAndKeptAtTheTopOtherwise)
{
    struct Case {
        double y, height, cell;
        double textY, textHeight;
    };
    const Case cases[] = {
        {0, 28, 16, 6, 16},                 // 12 higher: down by 6
        {10, 27, 16, 15.5, 16},             // 11 higher: down by half a unit too
        {0, 16, 16, 0, 16},                 // as high as the text
        {4, 12, 16, 4, 12},                 // lower than the text: unchanged
        {0, 16.0000001, 16, 0, 16.0000001}, // a difference single precision drops
    };
    for (const Case& c : cases) {
        QRectF rect = VerticalTextField::textRect(QRectF(3, c.y, 50, c.height), c.cell);
        EXPECT_EQ(rect.x(), 3);
        EXPECT_EQ(rect.width(), 50);
        EXPECT_DOUBLE_EQ(rect.y(), c.textY) << c.height << " for " << c.cell;
        EXPECT_DOUBLE_EQ(rect.height(), c.textHeight) << c.height << " for " << c.cell;
    }
}

} // namespace settingsrow
