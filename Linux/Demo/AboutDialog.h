// The About window: the credits (what the application demonstrates and
// where more is told, centred, in the system font at 12 points, in the
// label colour, the web address a link to itself, drawn in the link colour
// and underlined) and the copyright line with every "__YEAR__" replaced by
// the current year. Made anew for each showing; it deletes itself when
// closed.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // The web address the credits name.
    static QString webAddress();

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};
