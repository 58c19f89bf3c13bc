// The demo shell's tests: a virtual X server of the test program's own
// (Xvfb, on a display number it picks itself) that becomes DISPLAY before
// the Qt application is made, at a device-pixel ratio of 2; a window
// controller over the recording chart controller, its window shown; and
// the moves of a user: clicking a tab, choosing a type from the popup,
// clicking 2D or 3D, choosing a layout item.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QSlider>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "MainController.h"
#include "RecordingChartController.h"

class QImage;
class QPoint;
class QWidget;

namespace vistra {
class Vistra;
class VistraPoint;
class VistraView;
} // namespace vistra

namespace demotest {

// The device-pixel ratio the tests run at.
constexpr double kScale = 2.0;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A named child of the window.
    template <class T> T* child(const char* name)
    {
        T* found = m_controller->window()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Clicks the tab's button (0-2) with the mouse.
    void clickTab(int tab);
    // Shows the type as a user would: its tab first when another is
    // selected, then the type from the chart-type popup.
    void showType(int64_t type);
    // Chooses the item with the data from a popup, as the user's choice.
    void choose(QComboBox* combo, qlonglong data);
    // Clicks the 2D or 3D button; the dimension group need not be shown.
    void setDimension(bool in3D);

    // The calls the chart controller received since the last take.
    std::vector<std::string> takeCalls();

    std::unique_ptr<MainController> m_controller;
    demo::RecordingChartController* m_chart = nullptr;
};

// Makes the window over the chart controller the factory makes, shows it at
// the size and waits until it is exposed; `view` becomes the window's
// chart view, which has its chart. Call through ASSERT_NO_FATAL_FAILURE.
void openViewWindow(std::unique_ptr<MainController>& controller, MainController::ChartControllerFactory factory,
                    int width, int height, vistra::VistraView*& view);

// Chooses the type by its name, or by its number, from the window's type
// list, as a user does. Call through ASSERT_NO_FATAL_FAILURE.
void chooseTypeNamed(MainController& controller, const char* name);
void chooseType(MainController& controller, int64_t type);

// Clicks the 3D or the 2D button where the window shows them (a type drawn
// one way only hides them).
void clickDimension(MainController& controller, bool in3D);

// The screen's own pixels over the widget, in RGB32: what the user sees,
// not a fresh drawing of the chart.
QImage screenPixelsOf(QWidget* widget);

// The resident size of this process in megabytes (/proc/self/statm); 0
// when it cannot be read.
double residentMegabytes();

// The share of pixels (0-1) that differ by more than a little in any
// channel; 1 for pictures of different sizes.
double changedShare(const QImage& first, const QImage& second);

// How many pixels around the point are a saturated red.
int redPixelsAround(const QImage& shot, QPoint at, int radius);

// The chart's point whose tooltip is on show, if any.
std::shared_ptr<vistra::VistraPoint> pointWithTooltip(vistra::Vistra& chart);

// The top line of the legend docked along the bottom: the first row in the
// lower half that is one colour across and stands out from the row above
// it (the background's gradient changes by a step or two a row); -1 when
// there is none.
int legendTopRow(const QImage& image);

// A test over a demo window with its real chart view, drawn on Metal
// (lavapipe); each test's SetUp opens the window with openViewWindow.
class ViewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // The sum of every point's value on the chart: 0 until a spectrum
    // arrives, then moving with each one.
    double valueSum() const;

    // Shows the type as a user would: its tab when another is selected, the
    // type from the list, then 2D or 3D. Call through ASSERT_NO_FATAL_FAILURE.
    void show(int64_t type, bool in3D);

    // The picture once the build's transition is over: two shots a third
    // of a second apart that agree. A streaming chart never rests: its
    // picture is taken after the first spectrum and a second and a half of
    // the ones after it. A picture that never settles (or none taken at
    // all) fails the test; the last shot is returned all the same.
    QImage settledPicture(bool streaming = false);

    std::unique_ptr<MainController> m_controller;
    vistra::VistraView* m_view = nullptr;
};

} // namespace demotest
