// The settings panel under the toolbar: one row of groups of controls that
// the window controller places from left to right. While `isUILocked` is
// set the panel takes no clicks: a transparent shield over the whole panel
// receives them and does nothing. Nothing in the application sets it.
#pragma once

#include <QWidget>

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);

    bool isUILocked() const { return m_isUILocked; }
    void setUILocked(bool locked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_isUILocked = false;
    QWidget* m_shield;
};
