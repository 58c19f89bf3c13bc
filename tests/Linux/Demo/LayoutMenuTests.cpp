// The layout menu: which items each type shows in 2D and 3D, the slice
// choices and "Show border", the themes, and the toggles reaching the
// chart controller.
#include <QMenu>
#include <QTest>

#include <set>
#include <sstream>

#include "ChartArea.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"

namespace layoutmenu {

using demotest::ShellTest;
using Calls = std::vector<std::string>;

// Extraction stops at the first failure, so "3 4 6" gives {3, 4, 6} and an empty string gives an
// empty set. The set makes the order of the tags in the table's strings irrelevant.
std::set<int> tagsOf(const char* list)
{
    std::set<int> tags;
    std::istringstream in(list);
    int tag;
    while (in >> tag)
        tags.insert(tag);
    return tags;
}

// A std::set iterates in ascending order, so equal sets give equal strings. The tests compare
// these strings instead of the sets, and a failure then prints both lists of tags.
std::string listOf(const std::set<int>& tags)
{
    std::string text;
    for (int tag : tags)
        text += (text.empty() ? "" : " ") + std::to_string(tag);
    return text;
}

const char* const kLabels = "Tooltips instead of labels";
const char* const kShow = "Show tooltips";

// Items 0-10 and separators 21-23 by type: shown in both dimensions, in 2D
// only, in 3D only (with columns not smoothed), and item 4's title (null
// when it is hidden).
struct VisibilityRow {
    // Types that behave alike share a row. The test expects the rows together to cover as many
    // distinct types as kTypeCount, so a new type needs a place here.
    std::vector<int64_t> types;
    const char* both;
    const char* only2D;
    const char* only3D;
    const char* tooltipsTitle;
};

// The expected items are `both` joined with the list of the dimension on show. Types 8 and 9, for
// example, show 3 4 6 7 8 9 21 22 23 in 2D, and 4 6 7 8 9 10 21 22 23 in 3D.
const VisibilityRow kVisibility[] = {
    {{0, 1}, "3 4 6 7 8 9 21 22 23", "", "0 10", kLabels},
    {{2}, "1 3 4 5 6 7 8 9 21 22 23", "", "10", kLabels},
    {{3}, "1 4 5 6 7 8 9 21 22 23", "", "10", kLabels},
    {{4}, "4 5 6 7 8 9 21 22 23", "", "10", kLabels},
    {{5}, "1 3 4 5 6 7 8 9 10 21 22 23", "", "", kLabels},
    {{6, 7, 16}, "3 4 6 7 21 22", "", "", kShow},
    {{8, 9}, "4 6 7 8 9 21 22 23", "3", "10", kLabels},
    {{10}, "3 6 7 8 9 10 21 22 23", "", "", nullptr},
    {{11, 12}, "4 6 7 8 9 21 22 23", "", "10", kShow},
    {{13, 14}, "4 6 7 8 9 21 22 23", "", "", kShow},
    {{15}, "1 2 3 4 5 6 7 21 22", "", "", kLabels},
    {{17}, "6 7 8 9 22 23", "", "", nullptr},
    {{18}, "7", "", "", nullptr},
    {{19}, "3 7", "", "", nullptr},
    {{20}, "3 4 7", "", "", kShow},
    {{21}, "", "", "", nullptr},
    {{22}, "3 6 7 21 22", "", "", nullptr},
    {{23}, "6 7 22", "", "", nullptr},
    {{24, 25, 26, 27}, "7 8 9 22 23", "", "10", nullptr},
    {{28}, "7 8 9 10 22 23", "", "", nullptr},
};

// Tags 16 to 20, the slice choices, stand in neither of these two lists, so the visibility checks
// skip them. An item added to the menu is checked here once its tag joins one of the lists.
constexpr int kTypeDependent[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 22, 23};
constexpr int kAlwaysShown[] = {11, 12, 13, 14, 15, 24};

TEST_F(ShellTest, EachTypeShowsTheLayoutItemsOfItsRowInEachDimension)
{
    std::set<int64_t> covered;
    for (const VisibilityRow& row : kVisibility)
        for (int64_t type : row.types) {
            covered.insert(type);
            for (bool in3D : {false, true}) {
                // The dimension is set before the type, so what is compared is the menu as the
                // change of type leaves it.
                setDimension(in3D);
                showType(type);
                // Stops the test if the type did not change, since the comparisons below would
                // then judge another type's menu.
                ASSERT_EQ(m_controller->typeOnShow(), type);
                std::set<int> expected = tagsOf(row.both);
                for (int tag : tagsOf(in3D ? row.only3D : row.only2D))
                    expected.insert(tag);
                std::set<int> shown;
                for (int tag : kTypeDependent)
                    if (m_controller->layoutItem(tag)->isVisible())
                        shown.insert(tag);
                std::string where = "type " + std::to_string(type) + (in3D ? " in 3D" : " in 2D");
                EXPECT_EQ(listOf(shown), listOf(expected)) << where;
                for (int tag : kAlwaysShown)
                    EXPECT_TRUE(m_controller->layoutItem(tag)->isVisible()) << where << ", item " << tag;
                // A null title means that item 4 is hidden for the row, and its text is then left
                // unchecked.
                if (row.tooltipsTitle) {
                    EXPECT_EQ(m_controller->layoutItem(4)->text().toStdString(), row.tooltipsTitle) << where;
                }
            }
        }
    // A set counts a type listed twice once, so a repeated type cannot make up for a forgotten
    // one.
    EXPECT_EQ(covered.size(), size_t(demo::kTypeCount));
}

TEST_F(ShellTest, SankeyShowsOnlyTheFourThemesAndAntialiasing)
{
    // The row of type 21 is empty in both dimensions, which leaves the items of kAlwaysShown. The
    // vectors are compared element by element, so the order in the menu counts as well as the
    // texts.
    showType(21);
    std::vector<std::string> shown;
    for (QAction* item : m_controller->layoutMenu()->actions())
        if (item->isVisible() && !item->isSeparator())
            shown.push_back(item->text().toStdString());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Light colors", "Dark colors", "Simple colors", "Image", "Anti-aliasing"}));
}

TEST_F(ShellTest, TypesOutsideTheTableShowNoTypeDependentItem)
{
    // One below the first type, one past the last, and one far outside. The lookups must answer
    // with null, -1 or an empty name, while the items that do not depend on the type stay shown.
    for (int64_t type : {int64_t(-1), demo::kTypeCount, int64_t(1000)}) {
        EXPECT_EQ(demo::demoType(type), nullptr);
        EXPECT_EQ(demo::tabOfType(type), -1);
        EXPECT_TRUE(MainController::seriesNameForSeriesType(type).isEmpty());
        for (bool in3D : {false, true})
            for (int tag : kTypeDependent)
                EXPECT_FALSE(demo::showsLayoutItem(type, tag, in3D, false)) << type << " item " << tag;
        for (int tag : kAlwaysShown)
            EXPECT_TRUE(demo::showsLayoutItem(type, tag, false, false)) << type << " item " << tag;
    }
}

// The steps share one window and each starts from the state the one before it left, so their order
// matters. "32 (smooth)" stays chosen from its step until "8" is picked: the border item returns
// in 2D, and goes again in 3D, with no slice clicked in between.
TEST_F(ShellTest, SmoothSlicesHideShowBorderAndSoDoSmoothedColumnsIn3D)
{
    QAction* border = m_controller->layoutItem(demo::LayoutShowBorder);
    struct Step {
        const char* what;
        int slice;     // a slice item triggered, or 0
        int dimension; // 2 or 3 clicked, or 0
        // The sentinel is -1 here because 0 is a real type, the column chart.
        int64_t type;  // shown, or -1
        bool borderShown;
        // The first call the step must cause, or null when the calls are not checked.
        const char* call;
    };
    const Step steps[] = {
        {"column in 3D at first", 0, 0, -1, true, nullptr},
        {"16 (smooth)", 19, 0, -1, false, "setLayoutSlice 16 1"},
        {"5", 17, 0, -1, true, "setLayoutSlice 5 0"},
        {"32 (smooth)", 20, 0, -1, false, "setLayoutSlice 32 1"},
        {"column in 2D", 0, 2, -1, true, "changeDimension 0"},
        {"column in 3D, smoothed", 0, 3, -1, false, "changeDimension 1"},
        {"bar in 3D, smoothed", 0, 0, 1, false, "changeChartType 1 1"},
        {"bubble in 3D shows no border", 0, 0, 8, false, "changeChartType 8 1"},
        {"bubble in 2D shows it", 0, 2, -1, true, "changeDimension 0"},
        {"bar in 3D, smoothed", 0, 3, 1, false, "changeDimension 1"},
        {"8", 18, 0, -1, true, "setLayoutSlice 8 0"},
        {"4", 16, 0, -1, true, "setLayoutSlice 4 0"},
    };
    for (const Step& step : steps) {
        // Drops the calls left by earlier steps, so that the front of the next batch belongs to
        // this one.
        takeCalls();
        if (step.slice)
            m_controller->layoutItem(step.slice)->trigger();
        // The dimension comes before the type. The step that sets both, from bubble in 2D to bar
        // in 3D, therefore expects "changeDimension 1" as its first call.
        if (step.dimension)
            setDimension(step.dimension == 3);
        if (step.type >= 0)
            showType(step.type);
        EXPECT_EQ(border->isVisible(), step.borderShown) << step.what;
        Calls calls = takeCalls();
        // Just the first call is compared; others may follow it. The assertion before it keeps
        // front() off an empty vector.
        if (step.call) {
            ASSERT_FALSE(calls.empty()) << step.what;
            EXPECT_EQ(calls.front(), step.call) << step.what;
        }
        // The slice choices exclude one another: the triggered one is checked and the rest are
        // not.
        if (step.slice) {
            for (const demo::SliceChoice& choice : demo::kSliceChoices)
                EXPECT_EQ(m_controller->layoutItem(choice.tag)->isChecked(), choice.tag == step.slice) << step.what;
        }
    }
}

TEST_F(ShellTest, ASystemThemeChangeChecksDarkOrLightWhateverThemeWasChosen)
{
    struct Case {
        int chosen;
        bool dark;
        int checked;
        const char* call;
    };
    const Case cases[] = {
        {demo::LayoutSimpleColors, true, demo::LayoutDarkColors, "setLayoutTheme 1"},
        {demo::LayoutImage, true, demo::LayoutDarkColors, "setLayoutTheme 1"},
        {demo::LayoutImage, false, demo::LayoutLightColors, "setLayoutTheme 0"},
        {demo::LayoutSimpleColors, false, demo::LayoutLightColors, "setLayoutTheme 0"},
        {demo::LayoutDarkColors, false, demo::LayoutLightColors, "setLayoutTheme 0"},
        {demo::LayoutLightColors, true, demo::LayoutDarkColors, "setLayoutTheme 1"},
    };
    ChartArea* chart = m_controller->chartArea();
    for (const Case& c : cases) {
        takeCalls();
        m_controller->layoutItem(c.chosen)->trigger();
        // The number passed is the item's distance from LayoutLightColors, so the theme tags have
        // to stay consecutive and in the controller's order.
        EXPECT_EQ(takeCalls(), Calls{"setLayoutTheme " + std::to_string(c.chosen - demo::LayoutLightColors)});
        QPalette palette = chart->palette();
        // changeColorTheme() takes no argument, so the palette has to carry the new appearance
        // before the call: a window grey of 30 for dark, 240 for light.
        palette.setColor(QPalette::Window, c.dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        chart->setPalette(palette);
        // As the chart controller does when the system's appearance changes.
        m_chart->delegate()->changeColorTheme();
        // Exactly one call is allowed, so setting the palette must not pass on a theme of its own.
        EXPECT_EQ(takeCalls(), Calls{c.call}) << c.chosen;
        for (int theme = demo::LayoutLightColors; theme <= demo::LayoutImage; ++theme)
            EXPECT_EQ(m_controller->layoutItem(theme)->isChecked(), theme == c.checked) << c.chosen << ": " << theme;
    }
}

TEST_F(ShellTest, TogglesFlipTheirCheckAndPassTheNewState)
{
    struct Toggle {
        int tag;
        const char* setter;
        bool initially;
    };
    // The initial states are those of a freshly opened window. A changed default has to be changed
    // here too, as it also decides the order of the expected calls.
    const Toggle toggles[] = {
        {1, "setLayoutSmoothData", true}, {2, "setLayoutSmoothGrid", true}, {3, "setLayoutBorder", false},
        {4, "setLayoutTooltips", true},   {5, "setLayoutMarkers", false},   {6, "setLayoutLegend", true},
        {7, "setLayoutCaption", true},    {8, "setLayoutXAxis", true},      {9, "setLayoutYAxis", true},
        {10, "setLayoutZAxis", true},     {15, "setShouldAntialias", true},
    };
    for (const Toggle& toggle : toggles) {
        QAction* item = m_controller->layoutItem(toggle.tag);
        EXPECT_EQ(item->isChecked(), toggle.initially) << toggle.setter;
        takeCalls();
        // Two triggers cover both directions and restore the first state. Item 3 starts off and
        // gives "setLayoutBorder 1", then "setLayoutBorder 0"; item 1 starts on and gives 0, then
        // 1.
        item->trigger();
        item->trigger();
        EXPECT_EQ(takeCalls(),
                  (Calls{std::string(toggle.setter) + (toggle.initially ? " 0" : " 1"),
                         std::string(toggle.setter) + (toggle.initially ? " 1" : " 0")}));
        EXPECT_EQ(item->isChecked(), toggle.initially);
    }
    // Item 0 opens the slice submenu and calls nothing itself.
    takeCalls();
    m_controller->layoutItem(0)->trigger();
    EXPECT_EQ(takeCalls(), Calls{});
}

TEST_F(ShellTest, TheLayoutButtonPopsTheMenuUpUnderItself)
{
    QToolButton* button = child<QToolButton>("layoutButton");
    QMenu* menu = m_controller->layoutMenu();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    // The local y equal to the button's height is the first row below it, so the menu touches the
    // button without covering it. Qt shifts a popup that would leave the screen, so this needs
    // room below the button.
    QPoint under = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_EQ(menu->geometry().topLeft(), under);
    menu->close();
}

} // namespace layoutmenu
