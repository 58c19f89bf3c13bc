/*
 * Turns clicks, menu choices and slider moves into calls on the chart controller, and keeps the
 * window's own controls in step with the type, tab and dimension on show. A tab change runs from
 * switchTabs through reconstructWithTab to reconstructWithChartType, which informs the chart first
 * and then rebuilds the layout menu and settings row; the type list is refilled last. Picking a
 * type in the list enters the same path at reconstructWithChartType. The remembered types, one per
 * tab, decide what a tab opens with. Construction has a fixed order: widgets, tags and menus come
 * first, because the chart controller's initial settings are read from them.
 */
#include "MainController.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

#include "AboutDialog.h"
#include "ChartArea.h"
#include "DemoTypes.h"
#include "SettingsView.h"
#include "ui_MainWindow.h"

using namespace demo;

namespace {

// View-menu tags of the three tabs (tab + 8) and of the layout item.
constexpr int kFirstTabTag = 8;
constexpr int kLayoutMenuTag = 11;

// The position in the table is the tag that refillCombo stores and switchValueAxisType sends to
// the chart, so reordering the titles changes what each choice does.
constexpr const char* kValueAxisTitles[] = {
    QT_TRANSLATE_NOOP("MainController", "Absolute"),
    QT_TRANSLATE_NOOP("MainController", "Additive"),
    QT_TRANSLATE_NOOP("MainController", "Percent"),
};

// Tags 0 and 3 show the same function.
constexpr const char* kFunctionTitles[] = {
    QT_TRANSLATE_NOOP("MainController", "y = sin(a·x)·cos(b·z)"),
    QT_TRANSLATE_NOOP("MainController", "y = a·atan(b·x·z)"),
    QT_TRANSLATE_NOOP("MainController", "y = a·(x²+z²)"),
    QT_TRANSLATE_NOOP("MainController", "y = sin(a·x)·cos(b·z)"),
    QT_TRANSLATE_NOOP("MainController", "y = a·cos(b·(x²+z²))·exp(c·(x²+z²))"),
    QT_TRANSLATE_NOOP("MainController", "y = a·sin(b·x)+c·z"),
    QT_TRANSLATE_NOOP("MainController", "y = a·(1-x·z)·sin(1-x·z)"),
};

// The type's icon from the application's resources, both sizes; a null
// icon when the resources lack it.
QIcon iconForType(int64_t type)
{
    const DemoType* row = demoType(type);
    QIcon icon;
    if (!row)
        return icon;
    QString base = QStringLiteral(":/icons/") + QString::fromLatin1(row->icon);
    // QIcon becomes non-null when a file name is added, even if the file does not exist, so
    // existence is checked first to keep the icon null when neither size is there.
    for (const QString& file : {base + QStringLiteral(".png"), base + QStringLiteral("@2x.png")})
        if (QFile::exists(file))
            icon.addFile(file);
    return icon;
}

// Each item carries its position as data, which the switch handlers read back as the tag. Signals
// are blocked so that nobody hears of the empty or half-filled list.
void refillCombo(QComboBox* combo, const char* const* titles, size_t count)
{
    QSignalBlocker blocker(combo);
    combo->clear();
    for (size_t tag = 0; tag < count; ++tag)
        combo->addItem(MainController::tr(titles[tag]), qlonglong(tag));
}

} // namespace

// The tags and ids must be set before connectControls, which walks the menu group. The remembered
// types must be set before the type list is filled, since its current row comes from them. The
// factory is called last, when the layout items and sliders that initChartController reads exist.
MainController::MainController(ChartControllerFactory factory)
    : m_window(std::make_unique<QMainWindow>()), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(m_window.get());
    m_ui->toolBar->addWidget(m_ui->toolbarStrip);
    // A QMainWindow offers to hide its toolbars through its context menu; hiding the toggle action
    // and turning that menu off keeps the toolbar on show.
    m_ui->toolBar->toggleViewAction()->setVisible(false);
    m_window->setContextMenuPolicy(Qt::NoContextMenu);

    m_tabsGroup = m_ui->tabsButton;
    // The button ids equal the tab numbers, so idClicked delivers a tab directly and
    // switchTabsInMenu can find the button for a tab.
    m_tabsGroup->setId(m_ui->chartsTabButton, 0);
    m_tabsGroup->setId(m_ui->effectsTabButton, 1);
    m_tabsGroup->setId(m_ui->streamingTabButton, 2);
    m_tabsMenuGroup = new QActionGroup(m_window.get());
    int tag = kFirstTabTag;
    for (QAction* action : {m_ui->actionCharts, m_ui->actionEffects, m_ui->actionStreaming}) {
        // The actions get the tags 8, 9 and 10, so subtracting kFirstTabTag gives tabs 0, 1 and 2.
        action->setData(tag++);
        m_tabsMenuGroup->addAction(action);
    }
    m_ui->actionCharts->setChecked(true);
    m_ui->actionLayout->setData(kLayoutMenuTag);
    connectControls();
    m_window->installEventFilter(this);

    createLayoutMenu();
    m_ui->actionLayout->setMenu(m_layoutMenu);
    m_prevChartType = kFirstChartType;
    m_prevEffectType = kFirstEffectType;
    m_prevStreamingType = kFirstStreamingType;
    reconstructToolbarMenuWithChartType(kFirstChartType);
    reconstructLayout(m_prevChartType, true);
    reconstructSettingsView(m_prevChartType, true);
    initChartController(factory);
}

MainController::~MainController()
{
    // The chart controller goes first: it may still call its delegate.
    m_chartController.reset();
}

ChartArea* MainController::chartArea() const { return m_ui->chartView; }

SettingsView* MainController::settingsView() const { return m_ui->settingsView; }

// The combo boxes are connected through activated and the actions through triggered, which fire
// for the user's choices and not when code sets an index or a check mark. The sliders'
// valueChanged fires for changes from code too, so such a change needs a signal blocker if the
// chart must not hear of it.
void MainController::connectControls()
{
    connect(m_tabsGroup, &QButtonGroup::idClicked, this, &MainController::switchTabs);
    for (QAction* action : m_tabsMenuGroup->actions())
        connect(action, &QAction::triggered, this, [this, action] { switchTabsInMenu(action->data().toInt()); });
    connect(m_ui->chartTypesButton, &QComboBox::activated, this, &MainController::switchChartType);
    connect(m_ui->replayButton, &QToolButton::clicked, this, &MainController::replay);
    connect(m_ui->resetButton, &QToolButton::clicked, this, &MainController::reset);
    connect(m_ui->layoutButton, &QToolButton::clicked, this, &MainController::showLayout);
    connect(m_ui->button2D, &QToolButton::clicked, this, &MainController::switchTo2D);
    connect(m_ui->button3D, &QToolButton::clicked, this, &MainController::switchTo3D);
    connect(m_ui->valueAxisControl, &QComboBox::activated, this, &MainController::switchValueAxisType);
    connect(m_ui->functionTypesControl, &QComboBox::activated, this, &MainController::switchFunctionType);
    connect(m_ui->numberOfSeriesControl, &QSlider::valueChanged, this, &MainController::changeNumberOfSeries);
    connect(m_ui->numberOfYearsControl, &QSlider::valueChanged, this, &MainController::changeNumberOfYears);
    connect(m_ui->resolutionControl, &QSlider::valueChanged, this, &MainController::changeResolution);

    QMainWindow* window = m_window.get();
    connect(m_ui->actionQuit, &QAction::triggered, window, &QWidget::close);
    connect(m_ui->actionAbout, &QAction::triggered, this, &MainController::about);
    connect(m_ui->actionMinimize, &QAction::triggered, window, &QWidget::showMinimized);
    // The exclusive-or flips one flag and keeps the others: a maximized window that goes full
    // screen is maximized again after the second trigger.
    connect(m_ui->actionFullScreen, &QAction::triggered, window,
            [window] { window->setWindowState(window->windowState() ^ Qt::WindowFullScreen); });
    connect(m_ui->actionZoom, &QAction::triggered, window,
            [window] { window->setWindowState(window->windowState() ^ Qt::WindowMaximized); });
    connect(m_ui->actionBringAllToFront, &QAction::triggered, window, [window] {
        window->raise();
        window->activateWindow();
    });
}

// Brings a new controller to the state the window's controls already show, then shows the first
// type. The settings go in before changeChartType, and the delegate is set before it too, so
// callbacks can arrive from then on. A null controller ends the program, because the other methods
// use it without a check.
void MainController::initChartController(ChartControllerFactory& factory)
{
    m_chartController = factory(m_ui->chartView);
    if (!m_chartController)
        qFatal("MainController: the factory made no chart controller");
    ChartControlling* chart = m_chartController.get();
    // Remembered so that giveScaleFactor passes on only a factor that differs from this one.
    m_givenScaleFactor = m_window->devicePixelRatioF();
    chart->changeScaleFactor(m_givenScaleFactor);
    chart->setColorScheme(0);
    chart->applyColorScheme();
    chart->setSeriesType(0);
    chart->setValueAxisType(0);
    chart->setSeriesCount(m_ui->numberOfSeriesControl->value());
    chart->setYearsCount(m_ui->numberOfYearsControl->value());
    chart->setShowBorder(layoutItem(LayoutShowBorder)->isChecked());
    chart->setShowTooltips(layoutItem(LayoutTooltips)->isChecked());
    chart->setShowMarkers(layoutItem(LayoutShowMarkers)->isChecked());
    chart->setDrawIn3D(m_ui->button3D->isChecked());
    // The first checked slice item wins; if none is checked, the controller keeps its own slice
    // settings.
    for (const SliceChoice& choice : kSliceChoices)
        if (layoutItem(choice.tag)->isChecked()) {
            chart->setSliceCount(choice.count);
            chart->setSmoothColumn(choice.smooth);
            break;
        }
    chart->setShowLegend(layoutItem(LayoutLegend)->isChecked());
    chart->setSpectrumCount(80);
    chart->setSmoothData(layoutItem(LayoutSmoothData)->isChecked());
    chart->setSmoothGrid(layoutItem(LayoutSmoothGrid)->isChecked());
    chart->setDelegate(this);
    // Called directly and not through reconstructWithChartType, as the constructor has already
    // built the menu and the settings row for this type.
    chart->changeChartType(m_prevChartType, 1);
    changeColorTheme();
}

// ------------------------------------------------------------ ChartProtocol

void MainController::changeColorTheme()
{
    // Follows the chart area's light or dark theme: the menu's check mark moves first, then the
    // chart gets 1 for dark or 0 for light. It needs the chart controller, so initChartController
    // calls it only after the factory has returned.
    bool dark = m_ui->chartView->colorTheme() == 1;
    switchTheme(dark ? LayoutDarkColors : LayoutLightColors);
    m_chartController->setLayoutTheme(dark ? 1 : 0);
}

// ------------------------------------------------------------ actions

void MainController::switchTabs(int segment)
{
    // A click on the tab button that is already on still emits idClicked; without this return it
    // would rebuild everything and reset the view.
    if (segment == m_prevSegmentNumber)
        return;
    m_prevSegmentNumber = segment;
    selectTabInMenu(segment + kFirstTabTag);
    reconstructWithTab(segment);
    // Comes after the change of type, so the reset applies to the newly shown chart.
    m_chartController->resetTransformations();
}

void MainController::switchTabsInMenu(int tag)
{
    const int segment = tag - kFirstTabTag;
    if (segment == m_prevSegmentNumber)
        return;
    // Checking a button from code emits no idClicked, so switchTabs has to be called as well. The
    // selected tab is left for switchTabs to store; stored here, it would make that call return at
    // once. Tag 10, for example, checks button 2 and then switches to tab 2.
    if (QAbstractButton* button = m_tabsGroup->button(segment))
        button->setChecked(true);
    switchTabs(segment);
}

void MainController::switchChartType(int index)
{
    QVariant tag = m_ui->chartTypesButton->itemData(index);
    // The data is invalid for an index outside the list. Picking the current row again also emits
    // activated, and the comparison keeps that from restarting the chart.
    if (tag.isValid() && tag.toLongLong() != m_prevSeriesType)
        reconstructWithChartType(tag.toLongLong());
}

void MainController::replay() { m_chartController->playAnim(); }

void MainController::reset() { m_chartController->resetTransformations(); }

void MainController::showLayout()
{
    QToolButton* button = m_ui->layoutButton;
    // The menu opens with its corner at the button's lower left, converted to screen coordinates;
    // popup returns at once and does not wait for a choice.
    m_layoutMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void MainController::switchTo2D() { switchDimension(false); }

void MainController::switchTo3D() { switchDimension(true); }

// The chart changes first, then the button pair, then the settings row and the layout menu, which
// depend on both type and dimension. The type is asked of the controller and not taken from the
// stored one.
void MainController::switchDimension(bool in3D)
{
    m_chartController->changeDimension(in3D ? 1 : 0);
    // The button turned on first: one of an exclusive pair cannot be
    // turned off while it is the one on.
    (in3D ? m_ui->button3D : m_ui->button2D)->setChecked(true);
    (in3D ? m_ui->button2D : m_ui->button3D)->setChecked(false);
    int64_t type = m_chartController->seriesType();
    reconstructSettingsView(type, in3D);
    reconstructLayout(type, in3D);
}

void MainController::switchValueAxisType(int index)
{
    m_chartController->changeValueAxisType(m_ui->valueAxisControl->itemData(index).toLongLong());
}

void MainController::switchFunctionType(int index)
{
    m_chartController->changeFunctionType(m_ui->functionTypesControl->itemData(index).toLongLong());
}

void MainController::changeNumberOfSeries(int value)
{
    // The slider counts as down during a drag, so intermediate values are held back. On release it
    // is no longer down when the final value is emitted, and key presses pass straight through.
    // The years and resolution sliders work the same way.
    if (!m_ui->numberOfSeriesControl->isSliderDown())
        m_chartController->changeNumberOfSeries(value);
}

void MainController::changeNumberOfYears(int value)
{
    if (!m_ui->numberOfYearsControl->isSliderDown())
        m_chartController->changeNumberOfYears(value);
}

void MainController::changeResolution(int value)
{
    if (!m_ui->resolutionControl->isSliderDown())
        m_chartController->changeResolution(value);
}

// Sorts a layout item by its tag into one of three kinds: a toggle sends its new state, a colour
// theme sends its number, and a slice item sends the count and smoothness of its table entry. A
// tag of none of these kinds does nothing.
void MainController::changeLayout(QAction* item)
{
    int tag = item->data().toInt();
    ChartControlling* chart = m_chartController.get();
    // A toggle's check mark has already changed when it is triggered.
    bool on = item->isChecked();
    switch (tag) {
    case LayoutSmoothData:
        return chart->setLayoutSmoothData(on);
    case LayoutSmoothGrid:
        return chart->setLayoutSmoothGrid(on);
    case LayoutShowBorder:
        return chart->setLayoutBorder(on);
    case LayoutTooltips:
        return chart->setLayoutTooltips(on);
    case LayoutShowMarkers:
        return chart->setLayoutMarkers(on);
    case LayoutLegend:
        return chart->setLayoutLegend(on);
    case LayoutCaption:
        return chart->setLayoutCaption(on);
    case LayoutXAxis:
        return chart->setLayoutXAxis(on);
    case LayoutYAxis:
        return chart->setLayoutYAxis(on);
    case LayoutZAxis:
        return chart->setLayoutZAxis(on);
    case LayoutAntialiasing:
        return chart->setShouldAntialias(on);
    case LayoutLightColors:
    case LayoutDarkColors:
    case LayoutSimpleColors:
    case LayoutImage:
        switchTheme(tag);
        // The theme number is the tag's distance from LayoutLightColors, so light is 0; the order
        // of the theme tags must agree with the numbers the chart expects, including the 1 that
        // changeColorTheme sends for dark.
        return chart->setLayoutTheme(tag - LayoutLightColors);
    default:
        if (const SliceChoice* choice = sliceChoice(tag)) {
            switchSlice(tag);
            chart->setLayoutSlice(choice->count, choice->smooth);
        }
    }
}

void MainController::about()
{
    auto* dialog = new AboutDialog(m_window.get());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QString MainController::seriesNameForSeriesType(int64_t type)
{
    const DemoType* row = demoType(type);
    return row ? tr(row->title) : QString();
}

bool MainController::eventFilter(QObject* watched, QEvent* event)
{
    // The pixel ratio can change when the window is first shown or moves to another screen. The
    // event is only observed: the base class returns false, so the window still handles it.
    if (watched == m_window.get() && (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal))
        giveScaleFactor();
    return QObject::eventFilter(watched, event);
}

void MainController::giveScaleFactor()
{
    double scale = m_window->devicePixelRatioF();
    // The filter is installed before the controller is made, hence the null check. Showing the
    // window again at an unchanged ratio sends nothing; moving from a ratio of 1 to 2 sends 2
    // once.
    if (m_chartController && scale != m_givenScaleFactor) {
        m_givenScaleFactor = scale;
        m_chartController->changeScaleFactor(scale);
    }
}

// ------------------------------------------------------------ types and tabs

void MainController::reconstructWithChartType(int64_t type)
{
    // The slider's minimum is set first because its value goes to the chart together with the
    // type.
    int64_t minYears = setMinYearsForType(type);
    m_chartController->changeChartType(type, minYears);
    bool in3D = m_ui->button3D->isChecked();
    reconstructLayout(type, in3D);
    reconstructSettingsView(type, in3D);
    m_prevSeriesType = type;
    // Files the type under its own tab by range, so that the tab can return to it: type 23 lies
    // between 22 and 24 and becomes the remembered effect.
    if (type < kFirstEffectType)
        m_prevChartType = type;
    else if (type < kFirstStreamingType)
        m_prevEffectType = type;
    else
        m_prevStreamingType = type;
}

void MainController::reconstructWithTab(int64_t tab)
{
    if (tab < 0 || tab >= kTabCount)
        return;
    int64_t type = rememberedType(tab);
    reconstructWithChartType(type);
    reconstructToolbarMenuWithChartType(type);
}

int64_t MainController::rememberedType(int64_t tab) const
{
    return tab == 0 ? m_prevChartType : tab == 1 ? m_prevEffectType : m_prevStreamingType;
}

// The argument only selects the tab; the current row is the type remembered for that tab, so the
// remembered types must be up to date before the call. The range excludes its end. Signals are
// blocked during the refill, and a type missing from the list would leave no row selected.
void MainController::reconstructToolbarMenuWithChartType(int64_t type)
{
    localizeMe();
    int64_t tab = tabOfType(type);
    TypeRange range = typesOfTab(tab);
    int64_t remembered = rememberedType(tab);
    QComboBox* combo = m_ui->chartTypesButton;
    QSignalBlocker blocker(combo);
    combo->clear();
    for (int64_t each = range.begin; each < range.end; ++each)
        combo->addItem(iconForType(each), seriesNameForSeriesType(each), qlonglong(each));
    combo->setCurrentIndex(combo->findData(qlonglong(remembered)));
}

// Returns the minimum so that the caller can pass it to the chart; a type without a table row gets
// 1. Raising the minimum can push the slider up, from 3 to 5 if the minimum becomes 5, and the
// blocker keeps that from reaching changeNumberOfYears while the old type is still on show.
int64_t MainController::setMinYearsForType(int64_t type)
{
    const DemoType* row = demoType(type);
    int64_t years = row ? row->minimalYears : 1;
    QSignalBlocker blocker(m_ui->numberOfYearsControl);
    m_ui->numberOfYearsControl->setMinimum(int(years));
    return years;
}

// Setting a check mark emits toggled but not triggered, so this does not lead back into
// switchTabsInMenu.
void MainController::selectTabInMenu(int tag)
{
    for (QAction* action : m_tabsMenuGroup->actions())
        action->setChecked(action->data().toInt() == tag);
}

void MainController::localizeMe()
{
    Ui::MainWindow& ui = *m_ui;
    ui.actionAbout->setText(tr("About Vistrane"));
    ui.actionQuit->setText(tr("Quit"));
    ui.toolBar->setWindowTitle(tr("Toolbar"));
    ui.viewMenu->setTitle(tr("View"));
    ui.actionCharts->setText(tr("Charts"));
    ui.actionEffects->setText(tr("Effects"));
    ui.actionStreaming->setText(tr("Streaming"));
    ui.actionLayout->setText(tr("Layout"));
    ui.windowMenu->setTitle(tr("Window"));
    ui.actionMinimize->setText(tr("Minimize"));
    ui.actionFullScreen->setText(tr("Full screen"));
    ui.actionZoom->setText(tr("Zoom"));
    ui.actionBringAllToFront->setText(tr("Bring All to Front"));
    ui.helpMenu->setTitle(tr("Help"));

    ui.chartsTabButton->setText(tr("Charts"));
    ui.effectsTabButton->setText(tr("Effects"));
    ui.streamingTabButton->setText(tr("Streaming"));
    ui.layoutButton->setText(tr("Layout"));
    ui.replayButton->setText(tr("Replay"));
    ui.resetButton->setText(tr("Reset"));

    // QT_TR_NOOP marks the text for the translation tools, which cannot find it in setLabelSize,
    // where tr gets a variable. The labels take their new widths before the window is fitted to
    // the row.
    setLabelSize(ui.dimensionLabel, QT_TR_NOOP("View:"));
    setLabelSize(ui.numberOfSeriesLabel, QT_TR_NOOP("Number of series"));
    setLabelSize(ui.numberOfYearsLabel, QT_TR_NOOP("Number of years"));
    setLabelSize(ui.resolutionLabel, QT_TR_NOOP("Resolution"));
    fitWindowToSettingsRow();

    refillCombo(ui.valueAxisControl, kValueAxisTitles, std::size(kValueAxisTitles));
    refillCombo(ui.functionTypesControl, kFunctionTitles, std::size(kFunctionTitles));

    for (QAbstractButton* button : m_tabsGroup->buttons())
        button->setToolTip(tr("Demo type"));
    ui.layoutButton->setToolTip(tr("Layout settings"));
    ui.chartTypesButton->setToolTip(tr("Chart type"));
    ui.replayButton->setToolTip(tr("Play animation"));
    ui.resetButton->setToolTip(tr("Reset"));
}

// Fits the width to the translated text but keeps the height, which adjustSize would change as
// well: a label 24 high whose text needs 70 by 16 ends up 70 by 24.
void MainController::setLabelSize(QLabel* label, const char* text)
{
    int height = label->height();
    label->setText(tr(text));
    label->adjustSize();
    label->resize(label->width(), height);
}
