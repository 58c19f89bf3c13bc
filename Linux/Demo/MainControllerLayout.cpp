// The window controller's layout menu and settings row.
#include <algorithm>

#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

#include "DemoTypes.h"
#include "MainController.h"
#include "SettingsView.h"
#include "ui_MainWindow.h"

using namespace demo;

namespace {

// Items 0-10 and the separators 21-23: what a type may hide.
// Where the settings row's first group starts.
constexpr float kSettingsRowStart = 8.0f;

// reconstructLayout dereferences the item for each of these tags without a null test, so a tag may
// stand here just when createLayoutMenu makes an item for it.
constexpr int kTypeDependentTags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 22, 23};

// QT_TRANSLATE_NOOP leaves the English text as it is and marks it for the translation tools under
// the MainController context, where tr() looks it up at run time. Both titles belong to the one
// item tagged LayoutTooltips.
const char* const kShowTooltips = QT_TRANSLATE_NOOP("MainController", "Show tooltips");
const char* const kTooltipsInsteadOfLabels = QT_TRANSLATE_NOOP("MainController", "Tooltips instead of labels");

} // namespace

// Fills m_layoutItems, the flat list in which layoutItem finds actions by tag, with entries of
// both menus and the separators. It has to run before reconstructLayout, switchTheme and
// switchSlice, which use the found items without a null test.
void MainController::createLayoutMenu()
{
    m_layoutMenu = new QMenu(m_window.get());
    m_sliceMenu = new QMenu(m_layoutMenu);
    // The submenu's entry in the parent menu is an action Qt makes itself, so it is tagged and
    // listed by hand here. It is not checkable and not connected to changeLayout.
    QAction* slice = m_sliceMenu->menuAction();
    slice->setText(tr("Slice"));
    slice->setData(LayoutSlice);
    m_layoutMenu->addAction(slice);
    m_layoutItems.push_back(slice);

    addMenuItem(m_layoutMenu, QT_TR_NOOP("Smooth data"), LayoutSmoothData, true);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Smooth grid"), LayoutSmoothGrid, true);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Show border"), LayoutShowBorder, false);
    addMenuItem(m_layoutMenu, kTooltipsInsteadOfLabels, LayoutTooltips, true);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Show markers"), LayoutShowMarkers, false);
    addSeparator(0);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Legend"), LayoutLegend, true);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Caption"), LayoutCaption, true);
    addSeparator(1);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("X-Axis"), LayoutXAxis, true);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Y-Axis"), LayoutYAxis, true);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Z-Axis"), LayoutZAxis, true);
    addSeparator(2);
    // An action group is exclusive by default, so ticking one theme clears the tick of the one
    // before. Light colors starts as the ticked one.
    auto* themes = new QActionGroup(m_layoutMenu);
    themes->addAction(addMenuItem(m_layoutMenu, QT_TR_NOOP("Light colors"), LayoutLightColors, true));
    themes->addAction(addMenuItem(m_layoutMenu, QT_TR_NOOP("Dark colors"), LayoutDarkColors, false));
    themes->addAction(addMenuItem(m_layoutMenu, QT_TR_NOOP("Simple colors"), LayoutSimpleColors, false));
    themes->addAction(addMenuItem(m_layoutMenu, QT_TR_NOOP("Image"), LayoutImage, false));
    addSeparator(3);
    addMenuItem(m_layoutMenu, QT_TR_NOOP("Anti-aliasing"), LayoutAntialiasing, true);

    auto* slices = new QActionGroup(m_sliceMenu);
    for (const SliceChoice& choice : kSliceChoices)
        slices->addAction(addMenuItem(m_sliceMenu, choice.title, choice.tag, choice.tag == LayoutSlice4));
}

// The title must be the untranslated English text, already marked for translation, because tr() is
// applied here to a pointer the translation tools cannot read.
QAction* MainController::addMenuItem(QMenu* menu, const char* title, int tag, bool on)
{
    QAction* item = menu->addAction(tr(title));
    item->setData(tag);
    item->setCheckable(true);
    item->setChecked(on);
    // triggered fires when the user picks the item but not on setChecked, so switchTheme and
    // switchSlice can move the ticks without running changeLayout again.
    connect(item, &QAction::triggered, this, [this, item] { changeLayout(item); });
    m_layoutItems.push_back(item);
    return item;
}

void MainController::addSeparator(int number)
{
    // A separator is an action too, so with a tag it can be found and hidden like an item. The
    // tags are counted up from LayoutSeparator0: number 2 gets LayoutSeparator0 + 2.
    QAction* separator = m_layoutMenu->addSeparator();
    separator->setData(LayoutSeparator0 + number);
    m_layoutItems.push_back(separator);
}

// Searches in order of creation and returns the first match, or null for a tag that no item
// carries. An action without data would read as tag 0, so each one is tagged before it is listed.
QAction* MainController::layoutItem(int tag) const
{
    for (QAction* item : m_layoutItems)
        if (item->data().toInt() == tag)
            return item;
    return nullptr;
}

void MainController::reconstructLayout(int64_t type, bool in3D)
{
    // Without a chart controller the columns count as not smooth.
    bool smoothColumn = m_chartController && m_chartController->smoothColumn();
    for (int tag : kTypeDependentTags)
        layoutItem(tag)->setVisible(showsLayoutItem(type, tag, in3D, smoothColumn));
    // demoType may give null for a type; the item then reads "Tooltips instead of labels".
    const DemoType* row = demoType(type);
    layoutItem(LayoutTooltips)
        ->setText(tr(row && row->layout.showTooltipsTitle ? kShowTooltips : kTooltipsInsteadOfLabels));
}

void MainController::switchTheme(int tag)
{
    // Stepping by one relies on the theme tags being consecutive from LayoutLightColors to
    // LayoutImage. A new theme has to fall inside that range to have its tick updated.
    for (int theme = LayoutLightColors; theme <= LayoutImage; ++theme)
        layoutItem(theme)->setChecked(theme == tag);
}

void MainController::switchSlice(int tag)
{
    // The comparison relies on the order of the slice tags: any tag above LayoutSlice8 hides the
    // border item.
    layoutItem(LayoutShowBorder)->setVisible(tag <= LayoutSlice8);
    for (const SliceChoice& choice : kSliceChoices)
        layoutItem(choice.tag)->setChecked(choice.tag == tag);
}

// ------------------------------------------------------------ settings row

float MainController::addSubview(QWidget* view, float shift)
{
    // The view keeps its parent and its y; just x changes, with the fraction of the shift cut off.
    // The width goes back to the caller, which adds it to the running position.
    view->move(int(shift), view->y());
    view->show();
    return float(view->width());
}

// The order of this list is the order on screen from left to right. A null label marks a group
// without a caption, which both users of the list test for.
std::vector<MainController::SettingsRowGroup> MainController::settingsRowGroups() const
{
    Ui::MainWindow& ui = *m_ui;
    return {
        {SettingsGroup::Dimension, ui.dimensionLabel, ui.dimensionSettings},
        {SettingsGroup::ValueAxisMode, nullptr, ui.valueAxisTypesSettings},
        {SettingsGroup::NumberOfSeries, ui.numberOfSeriesLabel, ui.numberOfSeriesSettings},
        {SettingsGroup::NumberOfYears, ui.numberOfYearsLabel, ui.numberOfYearsSettings},
        {SettingsGroup::Resolution, ui.resolutionLabel, ui.resolutionSettings},
        {SettingsGroup::SurfaceFunction, nullptr, ui.functionTypesSettings},
    };
}

// All groups are hidden first, so that none from the previous type stays behind. The shown ones
// are then packed without gaps: a label 60 wide lands at 8, its control, 100 wide, at 68, and the
// next group at 168.
void MainController::reconstructSettingsView(int64_t type, bool in3D)
{
    const std::vector<SettingsRowGroup> groups = settingsRowGroups();
    for (const SettingsRowGroup& group : groups) {
        if (group.label)
            group.label->hide();
        group.control->hide();
    }
    float x = kSettingsRowStart;
    for (const SettingsRowGroup& group : groups) {
        if (!showsSettingsGroup(type, group.group, in3D))
            continue;
        if (group.label)
            x += addSubview(group.label, x);
        x += addSubview(group.control, x);
    }
}

void MainController::fitWindowToSettingsRow()
{
    // The widest row any type shows, with as much room after it as before:
    // the panel, and with it the window, never get narrower, so no group is
    // cut off at the right edge.
    const std::vector<SettingsRowGroup> groups = settingsRowGroups();
    int widest = 0;
    // Takes types to be numbered from 0 to kTypeCount - 1 without holes, and tries each one flat
    // and in 3D.
    for (int64_t type = 0; type < demo::kTypeCount; ++type)
        for (bool in3D : {false, true}) {
            int width = 0;
            // Must add up the same widths as reconstructSettingsView places. They are read as they
            // are now, so a label or control resized later counts only after another call.
            for (const SettingsRowGroup& group : groups)
                if (showsSettingsGroup(type, group.group, in3D))
                    width += (group.label ? group.label->width() : 0) + group.control->width();
            widest = std::max(widest, width);
        }
    // A widest row of 600 gives a minimum of 600 + 2 x 8 = 616.
    m_ui->settingsView->setMinimumWidth(widest + 2 * int(kSettingsRowStart));
}
