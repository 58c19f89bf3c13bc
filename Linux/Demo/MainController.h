// The demo's window controller: the main window (MainWindow.ui) with its
// toolbar (the three tabs, the layout button, the chart-type popup, replay
// and reset), the settings row, the chart area, the main menu and the
// layout menu, and the About dialog.
//
// It owns nothing of the chart: every choice of the user becomes one call
// on the chart controller, which the factory given at construction makes
// over the chart area. In the other direction the chart controller calls
// it back as its ChartProtocol delegate.
//
// State: the selected tab; the type on show; the type each tab showed last
// (at first 0 "Column", 22 "Pie rotation" and 24, the streaming
// "Column"). Choosing the tab or the type already on show does nothing;
// another tab shows its remembered type and resets the chart's
// transformations. Every change of type sets the years slider's minimum
// (the type's minimal years, which the chart controller gets too) and
// rebuilds the layout menu's visible items and the settings row for the
// type and the dimension of the 2D and 3D buttons.
//
// The sliders act on release (no tracking): a drag reaches the chart
// controller once, with the final value. Setting a slider's minimum calls
// nothing.
//
// Texts are translated with tr() (context "MainController") with the
// English text as the key; a text without translation shows the key. They
// are set at start and again at every change of tab.
//
// Everything here runs on the Qt main thread.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ChartControlling.h"
#include "DemoTypes.h"

class ChartArea;
class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QSlider;
class QWidget;
class SettingsView;

namespace Ui {
class MainWindow;
}

class MainController : public QObject, public demo::ChartProtocol {
    Q_OBJECT
public:
    // Shared: the chart holds the real controller weakly as its data source.
    using ChartControllerFactory = std::function<std::shared_ptr<demo::ChartControlling>(ChartArea*)>;

    // Builds the window (not yet shown), the layout menu, the toolbar menus
    // and the settings row for type 0 in 3D, then the chart controller
    // through the factory, which it sets up and shows type 0 with.
    explicit MainController(ChartControllerFactory factory);
    ~MainController() override;

    QMainWindow* window() const { return m_window.get(); }
    demo::ChartControlling* chartController() const { return m_chartController.get(); }
    ChartArea* chartArea() const;
    SettingsView* settingsView() const;
    QMenu* layoutMenu() const { return m_layoutMenu; }
    // The layout-menu item (or slice item, or separator) with the tag, or null.
    QAction* layoutItem(int tag) const;

    int64_t selectedTab() const { return m_prevSegmentNumber; }
    int64_t typeOnShow() const { return m_prevSeriesType; }

    // ChartProtocol.
    void lockUI(bool) override {}
    void changeColorTheme() override;

    // The actions of the window's controls and menus.
    void switchTabs(int segment);
    void switchTabsInMenu(int tag);
    void switchChartType(int index);
    void replay();
    void reset();
    void showLayout();
    void switchTo2D();
    void switchTo3D();
    void switchValueAxisType(int index);
    void switchFunctionType(int index);
    void changeNumberOfSeries(int value);
    void changeNumberOfYears(int value);
    void changeResolution(int value);
    void changeLayout(QAction* item);
    // Opens a new About dialog, centred over the window, in front.
    void about();

    // The title (translated) of a type; empty outside 0-28.
    static QString seriesNameForSeriesType(int64_t type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void createLayoutMenu();
    QAction* addMenuItem(QMenu* menu, const char* title, int tag, bool on);
    void addSeparator(int number);
    void initChartController(ChartControllerFactory& factory);

    void reconstructWithChartType(int64_t type);
    void reconstructWithTab(int64_t tab);
    // The type last shown on the tab (0-2).
    int64_t rememberedType(int64_t tab) const;
    void reconstructToolbarMenuWithChartType(int64_t type);
    void reconstructLayout(int64_t type, bool in3D);
    void reconstructSettingsView(int64_t type, bool in3D);
    // The settings row's groups, left to right, each label (if any) before
    // its control.
    struct SettingsRowGroup {
        demo::SettingsGroup group;
        QWidget* label;
        QWidget* control;
    };
    std::vector<SettingsRowGroup> settingsRowGroups() const;
    // Keeps the panel at least as wide as the widest row of any type.
    void fitWindowToSettingsRow();
    void localizeMe();
    void setLabelSize(QLabel* label, const char* text);
    float addSubview(QWidget* view, float shift);

    void switchTheme(int tag);
    void switchSlice(int tag);
    void selectTabInMenu(int tag);
    int64_t setMinYearsForType(int64_t type);
    void switchDimension(bool in3D);
    void giveScaleFactor();

    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<Ui::MainWindow> m_ui;
    QButtonGroup* m_tabsGroup = nullptr;
    QActionGroup* m_tabsMenuGroup = nullptr;
    QMenu* m_layoutMenu = nullptr;
    QMenu* m_sliceMenu = nullptr;
    std::vector<QAction*> m_layoutItems;
    double m_givenScaleFactor = 0;

    int64_t m_prevSegmentNumber = 0;
    int64_t m_prevSeriesType = 0;
    int64_t m_prevChartType = 0;
    int64_t m_prevEffectType = 22;
    int64_t m_prevStreamingType = 24;

    // Made last and gone first: it calls back into the window.
    std::shared_ptr<demo::ChartControlling> m_chartController;
};
