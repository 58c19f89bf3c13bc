// The demo's interface and translation files checked with xmllint, the
// icons in the chart-type popup, the translation and the About dialog.
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <QUrl>

#include <filesystem>

#include "AboutDialog.h"
#include "ChartArea.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "TestSupport.h"

namespace resourcefiles {

using demotest::ShellTest;

// Searches subfolders too, in no particular order. The extension is compared with its leading dot,
// as path::extension() returns it, and a missing folder throws, which fails the test.
std::vector<std::string> demoFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == extension)
            files.push_back(entry.path().string());
    return files;
}

TEST(DemoFiles, XmllintAcceptsEveryInterfaceAndTranslationFile)
{
    std::vector<std::string> files = demoFiles(DEMO_SOURCE_DIR, ".ui");
    // Taken before the translations are appended, so the two kinds can be counted apart. Without
    // the counts below, a search that found nothing would pass with no file checked.
    size_t interfaces = files.size();
    for (const std::string& file : demoFiles(DEMO_SOURCE_DIR, ".ts"))
        files.push_back(file);
    EXPECT_EQ(interfaces, 2u);
    EXPECT_GT(files.size(), interfaces);
    for (const std::string& file : files) {
        // Starts as a failure, so the check passes only if a status of 0 is really reported.
        int status = -1;
        // --noout keeps the parsed document out of the output, and 2>&1 adds the parser's messages
        // to it for the failure text. The quotes allow for spaces in the path.
        std::string output =
            testsupport::runCommand(std::string(DEMO_XMLLINT) + " --noout '" + file + "' 2>&1", "", &status);
        EXPECT_EQ(status, 0) << file << ": " << output;
    }
}

TEST_F(ShellTest, ThePopupShowsEachTypesIconInBothSizes)
{
    QComboBox* types = child<QComboBox>("chartTypesButton");
    for (int index = 0; index < types->count(); ++index) {
        // These are the sizes the icon has images for, not those it could be scaled to.
        QList<QSize> sizes = types->itemIcon(index).availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32))) << index;
        EXPECT_TRUE(sizes.contains(QSize(64, 64))) << index;
    }
}

TEST_F(ShellTest, TheWindowShowsTheToolbarsTypeIconAndAPlainChartArea)
{
    // The window drawn by Qt, read back pixel by pixel at the device-pixel
    // ratio the tests run at.
    QImage shot = m_controller->window()->grab().toImage();
    // The window's width is in logical units and the picture's in device pixels. The sampling
    // below multiplies by the same scale, so a different ratio would read the wrong places.
    ASSERT_EQ(shot.width(), int(m_controller->window()->width() * demotest::kScale));
    // Samples one device pixel for each logical position, so the counts compare directly with
    // areas in logical units. QRect's bottom() and right() are the last row and column inside,
    // hence the <= in the loops.
    auto pixelsIn = [&](QWidget* widget, auto&& test) {
        QRect area(widget->mapTo(m_controller->window(), QPoint(0, 0)), widget->size());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += test(shot.pixelColor(int(x * demotest::kScale), int(y * demotest::kScale)));
        return count;
    };
    // Column's icon in the chart-type popup: its orange columns.
    QComboBox* types = child<QComboBox>("chartTypesButton");
    // A colour such as (240, 150, 40) counts as orange. The bounds leave room for blended edges.
    int orange =
        pixelsIn(types, [](QColor c) { return c.red() > 220 && c.green() > 120 && c.green() < 170 && c.blue() < 80; });
    EXPECT_GT(orange, 20);
    // The chart area: its base colour all over, below the toolbar.
    ChartArea* chart = m_controller->chartArea();
    QColor base = chart->palette().color(QPalette::Base);
    // Leaves two units on each side for a frame. A chart area of 100 by 50 would need 96 * 46 =
    // 4416 plain samples out of 5000.
    QRect inner = chart->rect().adjusted(2, 2, -2, -2);
    int plain = pixelsIn(chart, [&](QColor c) { return c == base; });
    EXPECT_GE(plain, inner.width() * inner.height());
    EXPECT_GT(chart->mapTo(m_controller->window(), QPoint(0, 0)).y(),
              types->mapTo(m_controller->window(), QPoint(0, types->height())).y());
}

TEST_F(ShellTest, TranslatedTextsShowAndMissingOnesShowTheirKey)
{
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/translations/vistrane-demo_de.qm")));
    QApplication::installTranslator(&german);
    // The texts are set again at every change of tab.
    clickTab(1);
    // Going to tab 1 first makes the return to tab 0 a real change, which sets the texts again.
    clickTab(0);
    QComboBox* types = child<QComboBox>("chartTypesButton");
    EXPECT_EQ(types->itemText(0), QString::fromUtf8("Säulen"));
    EXPECT_EQ(child<QLabel>("numberOfYearsLabel")->text(), "Anzahl der Jahre");
    // The formulas have no translation.
    EXPECT_EQ(child<QComboBox>("functionTypesControl")->itemText(1), QString::fromUtf8("y = a·atan(b·x·z)"));
    QApplication::removeTranslator(&german);
    // With the translator gone, the next change of tab has to bring the untranslated text back.
    clickTab(1);
    EXPECT_EQ(types->itemText(0), "Pie rotation");
}

TEST_F(ShellTest, AboutShowsTheCurrentYearAndCentredLinkedCredits)
{
    // trigger() has to return with the dialog open; a dialog run by exec() would hold the test
    // here until it was closed.
    child<QAction>("actionAbout")->trigger();
    AboutDialog* about = nullptr;
    // The dialog is looked for among the application's top-level windows, and a hidden one left
    // from earlier does not count.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AboutDialog*>(widget); dialog && dialog->isVisible())
            about = dialog;
    ASSERT_TRUE(about);
    QString copyright = about->findChild<QLabel*>("copyrightField")->text();
    EXPECT_TRUE(copyright.contains(QString::number(QDate::currentDate().year()))) << copyright.toStdString();
    EXPECT_FALSE(copyright.contains("__YEAR__"));

    QTextDocument* credits = about->findChild<QTextBrowser*>("creditsView")->document();
    QString text = credits->toPlainText();
    qsizetype at = text.indexOf(AboutDialog::webAddress());
    ASSERT_GE(at, 0) << text.toStdString();
    // The mask drops the vertical alignment bits, which would otherwise spoil the comparison.
    for (QTextBlock block = credits->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    auto formatAt = [&](qsizetype position) {
        QTextCursor cursor(credits);
        // A cursor's charFormat() describes the character before it, so the position after a
        // character is the one to ask. formatAt(0) thus reads the first character.
        cursor.setPosition(int(position) + 1);
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt(at).anchorHref(), AboutDialog::webAddress());
    // The last character but one, to show that the link runs on to the end of the address.
    EXPECT_EQ(formatAt(at + AboutDialog::webAddress().size() - 2).anchorHref(), AboutDialog::webAddress());
    EXPECT_FALSE(formatAt(0).isAnchor());
    EXPECT_EQ(formatAt(0).font().pointSizeF(), 12);
    about->close();
    QCoreApplication::processEvents();
}

// The web address in the credits reads as a link, drawn in the palette's
// link colour and underlined over plain text, and a click on it hands the
// address to the desktop.
TEST_F(ShellTest, AboutsWebAddressShowsAsALinkAndOpensOnAClick)
{
    child<QAction>("actionAbout")->trigger();
    AboutDialog* about = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AboutDialog*>(widget); dialog && dialog->isVisible())
            about = dialog;
    ASSERT_TRUE(about);
    // The rectangles and the click below need a window that is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    auto* view = about->findChild<QTextBrowser*>("creditsView");
    ASSERT_TRUE(view);
    const qsizetype at = view->document()->toPlainText().indexOf(AboutDialog::webAddress());
    ASSERT_GE(at, 0);
    QTextCursor first(view->document());
    first.setPosition(int(at) + 1);
    QTextCursor last(view->document());
    last.setPosition(int(at + AboutDialog::webAddress().size()) - 1);
    // The cursors stand one character inside each end of the address, and their united rectangles
    // span the line between. The result is in viewport coordinates, as are the grab and the click
    // below.
    const QRect address = view->cursorRect(first).united(view->cursorRect(last));

    // The pixels of the address' line, read back: some in the link colour.
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    about->grab().save(QStringLiteral("/tmp/vistrane-demo-about.png"));
    const QColor link = view->palette().color(QPalette::Link);
    auto linkPixels = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(int(x * demotest::kScale), int(y * demotest::kScale));
                // Sums the differences of the three channels, so that smoothed letter edges still
                // count: for a link colour of (0, 0, 255), a pixel of (20, 20, 240) differs by 55
                // and is taken.
                count += std::abs(c.red() - link.red()) + std::abs(c.green() - link.green())
                            + std::abs(c.blue() - link.blue())
                        < 60
                    ? 1
                    : 0;
            }
        return count;
    };
    // The two extra units below take in the underline.
    EXPECT_GT(linkPixels(address.adjusted(0, 0, 0, 2)), 20) << "the address is not drawn in the link colour";
    // The counter-check: the first 40 units or so of the credits are plain text and must hold no
    // link colour.
    EXPECT_EQ(linkPixels(view->cursorRect(QTextCursor(view->document())).adjusted(0, 0, 40, 0)), 0);
    QTextCursor inside(view->document());
    inside.setPosition(int(at) + 2);
    EXPECT_TRUE(inside.charFormat().fontUnderline());

    // What the desktop is handed lands in a browser of the test's own (its
    // setSource slot takes the address).
    QTextBrowser desktop;
    // Qt passes addresses of this scheme to the named slot instead of starting a browser, so the
    // address in the credits has to be an https one to arrive here.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "setSource");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, address.center());
    // The handler applies to the whole process, so it is removed while `desktop` still exists and
    // before other tests run.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(desktop.source(), QUrl(AboutDialog::webAddress()));
    about->close();
    QCoreApplication::processEvents();
}

} // namespace resourcefiles
