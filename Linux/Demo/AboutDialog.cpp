#include "AboutDialog.h"

#include <QDate>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui_About.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>())
{
    m_ui->setupUi(this);
    // Closing deletes the object, so it has to be created with new and not kept on the stack.
    setAttribute(Qt::WA_DeleteOnClose);

    QString credits = tr("Vistrane demonstrates interactive 2D and 3D charts drawn by the graphics processor: "
                         "columns, areas, pies, surfaces, maps, streaming data and more. More information is "
                         "found at %1.")
                          .arg(webAddress());
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(12);
    QTextCharFormat plain;
    plain.setFont(font);
    plain.setForeground(palette().color(QPalette::WindowText));
    // The address reads as a link: the palette's link colour, underlined.
    QTextCharFormat link = plain;
    link.setForeground(palette().color(QPalette::Link));
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setAnchorHref(webAddress());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);

    QTextDocument* document = m_ui->creditsView->document();
    document->clear();
    QTextCursor cursor(document);
    cursor.setBlockFormat(centred);
    // With the address in mid-sentence, three pieces are inserted: text before, link, text after.
    // A translation that lacks the address gives -1 and goes in whole as plain text.
    qsizetype at = credits.indexOf(webAddress());
    if (at < 0) {
        cursor.insertText(credits, plain);
    } else {
        cursor.insertText(credits.left(at), plain);
        cursor.insertText(webAddress(), link);
        cursor.insertText(credits.mid(at + webAddress().size()), plain);
    }

    QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    m_ui->copyrightField->setText(
        tr("Copyright © __YEAR__ the Vistrane developers").replace(QStringLiteral("__YEAR__"), year));
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::webAddress() { return QStringLiteral("https://vistrane.example.org"); }
