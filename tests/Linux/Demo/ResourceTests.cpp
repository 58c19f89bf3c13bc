// The demo's interface files checked with xmllint, the icons in the
// chart-type popup and the About dialog.
#include <QApplication>
#include <QDate>
#include <QIcon>
#include <QLabel>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <filesystem>

#include "AboutDialog.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "TestSupport.h"

namespace resourcefiles {

using demotest::ShellTest;

std::vector<std::string> demoFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == extension)
            files.push_back(entry.path().string());
    return files;
}

TEST(DemoFiles, XmllintAcceptsEveryInterfaceFile)
{
    std::vector<std::string> files = demoFiles(DEMO_SOURCE_DIR, ".ui");
    EXPECT_EQ(files.size(), 2u);
    for (const std::string& file : files) {
        int status = -1;
        std::string output =
            testsupport::runCommand(std::string(DEMO_XMLLINT) + " --noout '" + file + "' 2>&1", "", &status);
        EXPECT_EQ(status, 0) << file << ": " << output;
    }
}

TEST_F(ShellTest, ThePopupShowsEachTypesIconInBothSizes)
{
    QComboBox* types = child<QComboBox>("chartTypesButton");
    for (int index = 0; index < types->count(); ++index) {
        QList<QSize> sizes = types->itemIcon(index).availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32))) << index;
        EXPECT_TRUE(sizes.contains(QSize(64, 64))) << index;
    }
}

TEST_F(ShellTest, AboutShowsTheCurrentYearAndCentredLinkedCredits)
{
    child<QAction>("actionAbout")->trigger();
    AboutDialog* about = nullptr;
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
    for (QTextBlock block = credits->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    auto formatAt = [&](qsizetype position) {
        QTextCursor cursor(credits);
        cursor.setPosition(int(position) + 1);
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt(at).anchorHref(), AboutDialog::webAddress());
    EXPECT_EQ(formatAt(at + AboutDialog::webAddress().size() - 2).anchorHref(), AboutDialog::webAddress());
    EXPECT_FALSE(formatAt(0).isAnchor());
    EXPECT_EQ(formatAt(0).font().pointSizeF(), 12);
    about->close();
    QCoreApplication::processEvents();
}

} // namespace resourcefiles
