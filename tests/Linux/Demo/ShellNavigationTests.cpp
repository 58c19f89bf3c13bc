// The window controller's tabs, chart types, sliders and start-up, driven
// as a user would and read back from the recording chart controller.
#include <QMainWindow>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "DemoTestSupport.h"
#include "DemoTypes.h"

namespace shellnavigation {

using demotest::ShellTest;
using Calls = std::vector<std::string>;

// Each test acts on the real widgets, found by object name, and then compares the strings that the
// recording chart controller has collected. takeCalls() hands over the calls made since it was
// last called, so a test calls it once to drop what the set-up recorded and again after each
// action it judges. The comparisons are of whole lists, so a missing, extra or misplaced call
// fails a test just as a wrong argument does. Widget state such as titles, counts, minimums and
// checked buttons is read separately, because the recorded calls don't show it.
TEST_F(ShellTest, StartSetsUpTheChartControllerInOrderAndShowsColumnLast)
{
    // The chart controller's calls from its creation on: what the window
    // controller made before it only shows in the window.
    m_controller.reset();
    // The old controller is gone before this one is built; a plain assignment would construct the
    // new one while the old one still lived. The factory keeps a bare pointer in m_chart and gives
    // the ownership away with the returned object.
    m_controller = std::make_unique<MainController>([this](ChartArea* chart) {
        auto made = std::make_unique<demo::RecordingChartController>(chart);
        m_chart = made.get();
        return made;
    });
    m_controller->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller->window()));
    // The numbers after changeChartType are the type and its least number of years, here type 0
    // with 1. It comes after the settings and the delegate, so the chart is first shown with them
    // in place.
    EXPECT_EQ(takeCalls(),
              (Calls{"changeScaleFactor 2", "setColorScheme 0", "applyColorScheme",    "setSeriesType 0",
                     "setValueAxisType 0",  "setSeriesCount 3", "setYearsCount 5",     "setShowBorder 0",
                     "setShowTooltips 1",   "setShowMarkers 0", "setDrawIn3D 1",       "setSliceCount 4",
                     "setSmoothColumn 0",   "setShowLegend 1",  "setSpectrumCount 80", "setSmoothData 1",
                     "setSmoothGrid 1",     "setDelegate",      "changeChartType 0 1", "setLayoutTheme 0"}));
    EXPECT_EQ(m_chart->delegate(), m_controller.get());
    EXPECT_EQ(m_chart->chart(), m_controller->chartArea());
    EXPECT_EQ(child<QComboBox>("chartTypesButton")->currentText(), "Column");
    // These are types 0 to 21; 22 is the first type of the effects tab and 24 the first of the
    // streaming tab.
    EXPECT_EQ(child<QComboBox>("chartTypesButton")->count(), 22);
}

TEST_F(ShellTest, TheTabOrTypeOnShowChangesNothing)
{
    takeCalls();
    clickTab(0);
    choose(child<QComboBox>("chartTypesButton"), 0);
    // 8 is none of the tab numbers 0 to 2 used here, and it must pass nothing on either.
    m_controller->switchTabsInMenu(8);
    EXPECT_EQ(takeCalls(), Calls{});

    // The same check away from the start type, so that a comparison with a fixed 0 instead of the
    // type on show would fail.
    showType(6);
    takeCalls();
    choose(child<QComboBox>("chartTypesButton"), 6);
    EXPECT_EQ(takeCalls(), Calls{});
}

TEST_F(ShellTest, AnotherTabShowsItsRememberedTypeAndResetsTheTransformations)
{
    // A step uses either tab or type and leaves the other at -1.
    struct Step {
        const char* what;
        int tab;      // clicked, or -1
        int64_t type; // chosen from the popup, or -1
        Calls calls;
        const char* shown; // the popup's current title afterwards
        int items;         // and its item count
    };
    // The rows build on each other and can't be reordered: type 15 is chosen on the charts tab,
    // the steps then visit the effects and streaming tabs, and the return to tab 0 must bring
    // "changeChartType 15 3" back. Only rows that change the tab expect resetTransformations; a
    // choice within a tab leaves the transformations alone.
    const Step steps[] = {
        {"effects at first", 1, -1, {"changeChartType 22 1", "resetTransformations"}, "Pie rotation", 2},
        {"streaming at first", 2, -1, {"changeChartType 24 1", "resetTransformations"}, "Column", 5},
        {"another streaming type", -1, 27, {"changeChartType 27 1"}, "Step line", 5},
        {"charts at first", 0, -1, {"changeChartType 0 1", "resetTransformations"}, "Column", 22},
        {"a chart type", -1, 15, {"changeChartType 15 3"}, "Radar", 22},
        {"effects again", 1, -1, {"changeChartType 22 1", "resetTransformations"}, "Pie rotation", 2},
        {"multichart", -1, 23, {"changeChartType 23 2"}, "Multichart", 2},
        {"streaming remembered", 2, -1, {"changeChartType 27 1", "resetTransformations"}, "Step line", 5},
        {"charts remembered", 0, -1, {"changeChartType 15 3", "resetTransformations"}, "Radar", 22},
        {"effects remembered", 1, -1, {"changeChartType 23 2", "resetTransformations"}, "Multichart", 2},
    };
    QComboBox* types = child<QComboBox>("chartTypesButton");
    // The years slider's minimum follows the type shown (Step line 2 ...).
    QSlider* years = child<QSlider>("numberOfYearsControl");
    takeCalls();
    for (const Step& step : steps) {
        if (step.tab >= 0)
            clickTab(step.tab);
        else
            choose(types, step.type);
        EXPECT_EQ(takeCalls(), step.calls) << step.what;
        EXPECT_EQ(types->currentText().toStdString(), step.shown) << step.what;
        EXPECT_EQ(types->count(), step.items) << step.what;
        int64_t shown = m_controller->typeOnShow();
        EXPECT_EQ(years->minimum(), demo::demoType(shown)->minimalYears) << step.what;
        // The View menu and the tab buttons agree on the tab.
        const char* actions[] = {"actionCharts", "actionEffects", "actionStreaming"};
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(child<QAction>(actions[tab])->isChecked(), tab == demo::tabOfType(shown)) << step.what;
    }

    // The View menu's tab items do the same and check the tab's button.
    child<QAction>("actionStreaming")->trigger();
    // The steps ended on the effects tab with 27 as the last streaming type, so the menu has to
    // bring back 27 and not the tab's first type, 24.
    EXPECT_EQ(takeCalls(), (Calls{"changeChartType 27 1", "resetTransformations"}));
    EXPECT_TRUE(child<QToolButton>("streamingTabButton")->isChecked());
    EXPECT_FALSE(child<QToolButton>("effectsTabButton")->isChecked());
}

TEST_F(ShellTest, TheYearsMinimumFollowsTheTypeAndReachesTheChartController)
{
    // 2 for Area, Line, Step line, Ribbon, Band and Multichart, 3 for
    // Radar, 1 otherwise.
    QSlider* years = child<QSlider>("numberOfYearsControl");
    for (int64_t type = demo::kTypeCount - 1; type >= 0; --type) {
        // The || terms group before the ?:, so 4 and 13 give 2, 15 gives 3 and 16 gives 1.
        int64_t expected = (type >= 2 && type <= 5) || type == 13 || type == 23 ? 2 : type == 15 ? 3 : 1;
        // Choosing the type on show makes no call, which would leave nothing to find below, so
        // another type is shown first.
        if (type == m_controller->typeOnShow())
            showType(type == 0 ? 1 : 0);
        takeCalls();
        showType(type);
        // After the tab's own type when the tab changes.
        Calls calls = takeCalls();
        // The space at the end keeps type 2 from matching a call for type 22.
        std::string shown = "changeChartType " + std::to_string(type) + " ";
        auto change =
            std::find_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(shown); });
        // This has to end the test, since the next line reads through the iterator.
        ASSERT_NE(change, calls.end()) << type;
        EXPECT_EQ(*change, shown + std::to_string(expected));
        EXPECT_EQ(years->minimum(), expected) << type;
        // Setting the minimum is no change of the years.
        for (const std::string& call : calls)
            EXPECT_EQ(call.find("changeNumberOfYears"), std::string::npos) << type << ": " << call;
    }
}

// Drags the slider's handle to about the values in turn, the button held,
// then releases it; returns the position it was released at.
int dragSlider(QSlider* slider, std::initializer_list<int> values, const std::function<void()>& beforeRelease)
{
    // initFrom() fills in only what all widgets share; the style needs the slider's range and
    // position as well to place the handle.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    QPoint grab = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grab);
    EXPECT_TRUE(slider->isSliderDown());
    QPoint at = grab;
    int previous = slider->sliderPosition();
    for (int value : values) {
        // The handle's left edge can travel only the groove's width less its own. With a groove of
        // 100 pixels, a handle of 20 and a range of 0 to 100, the span is 80, and value 50 puts
        // the centre at 10 + 40 = 50 pixels into the groove.
        int span = groove.width() - handle.width();
        int x = groove.x() + handle.width() / 2
            + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
        at = QPoint(x, grab.y());
        // A move has no button of its own, but the left one must be given as held for the slider
        // to take it as a drag.
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        // Within a pixel's worth of values.
        EXPECT_NEAR(slider->sliderPosition(), value, 1 + (slider->maximum() - slider->minimum()) / span);
        // Values in a row must lie far enough apart to give different positions.
        EXPECT_NE(slider->sliderPosition(), previous) << "the handle did not move";
        previous = slider->sliderPosition();
    }
    beforeRelease();
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
    return previous;
}

TEST_F(ShellTest, ASliderDragReachesTheChartControllerOnceAtReleaseWithTheFinalValue)
{
    struct Case {
        int64_t type;
        const char* slider;
        const char* call;
    };
    const Case cases[] = {
        {0, "numberOfSeriesControl", "changeNumberOfSeries"},
        {0, "numberOfYearsControl", "changeNumberOfYears"},
        {24, "resolutionControl", "changeResolution"},
    };
    for (const Case& c : cases) {
        showType(c.type);
        QSlider* slider = child<QSlider>(c.slider);
        ASSERT_TRUE(slider->isVisible()) << c.slider;
        takeCalls();
        int initial = slider->value();
        int low = slider->minimum() + 1, high = slider->maximum() - 1;
        // The final value must differ from the initial one, or the release would bring no change.
        // With a minimum of 1, low is 2: a slider that starts at 4 ends near 5, any other near 4.
        int last = initial == low + 2 ? low + 3 : low + 2;
        int released = dragSlider(slider, {high, low, last},
                                  [&] { EXPECT_EQ(takeCalls(), Calls{}) << c.slider << " during the drag"; });
        ASSERT_NE(released, initial);
        // The call is compared with the position reached, not the value aimed at, as the drag is
        // only exact to a pixel.
        EXPECT_EQ(takeCalls(), Calls{std::string(c.call) + " " + std::to_string(released)}) << c.slider;
        EXPECT_EQ(slider->value(), released);
    }
}

TEST_F(ShellTest, PopupsAndButtonsPassTheirChoices)
{
    QComboBox* axis = child<QComboBox>("valueAxisControl");
    ASSERT_EQ(axis->count(), 3);
    takeCalls();
    // The axis starts at 0, so 0 is chosen last, when it is a change again.
    for (qlonglong tag : {2, 1, 0})
        choose(axis, tag);
    EXPECT_EQ(takeCalls(), (Calls{"changeValueAxisType 2", "changeValueAxisType 1", "changeValueAxisType 0"}));
    showType(10);
    QComboBox* functions = child<QComboBox>("functionTypesControl");
    ASSERT_EQ(functions->count(), 7);
    // Two items show the same function.
    EXPECT_EQ(functions->itemText(0), functions->itemText(3));
    takeCalls();
    // Items 0 and 3 read the same, so only their tags can tell the two choices apart.
    for (qlonglong tag : {6, 3, 0})
        choose(functions, tag);
    QTest::mouseClick(child<QToolButton>("replayButton"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>("resetButton"), Qt::LeftButton);
    EXPECT_EQ(takeCalls(),
              (Calls{"changeFunctionType 6", "changeFunctionType 3", "changeFunctionType 0", "playAnim",
                     "resetTransformations"}));
    showType(0);
    takeCalls();
    // The chart starts in 3D, so 2D is clicked first to make both clicks a change.
    QTest::mouseClick(child<QToolButton>("button2D"), Qt::LeftButton);
    EXPECT_TRUE(child<QToolButton>("button2D")->isChecked());
    EXPECT_FALSE(child<QToolButton>("button3D")->isChecked());
    QTest::mouseClick(child<QToolButton>("button3D"), Qt::LeftButton);
    EXPECT_FALSE(child<QToolButton>("button2D")->isChecked());
    EXPECT_TRUE(child<QToolButton>("button3D")->isChecked());
    EXPECT_EQ(takeCalls(), (Calls{"changeDimension 0", "changeDimension 1"}));
}

TEST_F(ShellTest, AnotherTabEmptiesAndRefillsTheValueAxisAndFunctionMenus)
{
    QComboBox* axis = child<QComboBox>("valueAxisControl");
    QComboBox* functions = child<QComboBox>("functionTypesControl");
    choose(axis, 2);
    choose(functions, 5);
    // An item the controller never adds shows whether the menus are really emptied; resetting the
    // index alone would leave it there.
    axis->addItem("stray", 9);
    functions->addItem("stray", 9);
    clickTab(2);
    for (QComboBox* combo : {axis, functions}) {
        EXPECT_EQ(combo->findText("stray"), -1);
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    EXPECT_EQ(axis->count(), 3);
    EXPECT_EQ(functions->count(), 7);
    EXPECT_EQ(axis->itemText(2), "Percent");
    EXPECT_EQ(axis->itemData(2).toLongLong(), 2);
}

TEST_F(ShellTest, WindowMenuItemsChangeTheWindowsStateAndQuitClosesIt)
{
    QMainWindow* window = m_controller->window();
    struct Step {
        const char* action;
        Qt::WindowStates state;
    };
    // Zoom and full screen toggle, so each appears twice and ends at the normal state before the
    // next action starts.
    const Step steps[] = {
        {"actionZoom", Qt::WindowMaximized},        {"actionZoom", Qt::WindowNoState},
        {"actionFullScreen", Qt::WindowFullScreen}, {"actionFullScreen", Qt::WindowNoState},
        {"actionMinimize", Qt::WindowMinimized},
    };
    for (const Step& step : steps) {
        child<QAction>(step.action)->trigger();
        EXPECT_EQ(window->windowState(), step.state) << step.action;
    }
    // The last step left the window minimized.
    window->showNormal();
    child<QAction>("actionBringAllToFront")->trigger();
    EXPECT_TRUE(window->isVisible());
    takeCalls();
    child<QAction>("actionQuit")->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(takeCalls(), Calls{});
}

} // namespace shellnavigation
