/*
 * Holds one chart view in a layout whose top margin of one pixel leaves the line that paintEvent
 * draws along the upper edge uncovered.
 */
#include "ChartArea.h"

#include <QPainter>
#include <QVBoxLayout>

ChartArea::ChartArea(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(320, 240);
}

void ChartArea::setChartView(QWidget* view)
{
    if (!layout()) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 1, 0, 0);
        stack->setSpacing(0);
    }
    // Deleting a child widget also takes it out of the layout; a null view just leaves the area
    // empty.
    delete m_chartView;
    m_chartView = view;
    if (view)
        layout()->addWidget(view);
}

int64_t ChartArea::colorTheme() const { return palette().color(QPalette::Window).lightness() < 128 ? 1 : 0; }

void ChartArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
}
