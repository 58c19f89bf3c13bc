#include "ChartArea.h"

#include <QPainter>

ChartArea::ChartArea(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(320, 240);
}

int64_t ChartArea::colorTheme() const { return palette().color(QPalette::Window).lightness() < 128 ? 1 : 0; }

void ChartArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
}
