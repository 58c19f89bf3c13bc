/*
 * Blocks the panel's controls by laying an invisible child widget over them that swallows mouse
 * input. The shield exists from construction on and is shown, hidden and resized as needed.
 */
#include "SettingsView.h"

#include <QMouseEvent>

namespace {

// Takes every mouse event that reaches it and does nothing with it.
class ClickShield : public QWidget {
public:
    explicit ClickShield(QWidget* parent) : QWidget(parent) {}

protected:
    // An ignored mouse event would go on to the parent widget; accepting it ends it here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

} // namespace

SettingsView::SettingsView(QWidget* parent) : QWidget(parent), m_shield(new ClickShield(this)) { m_shield->hide(); }

void SettingsView::setUILocked(bool locked)
{
    m_isUILocked = locked;
    m_shield->setGeometry(rect());
    m_shield->setVisible(locked);
    // Siblings stack in order of creation, so the shield has to be lifted above controls added
    // after it.
    if (locked)
        m_shield->raise();
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Done while hidden as well, so the shield always matches the panel.
    m_shield->setGeometry(rect());
}
