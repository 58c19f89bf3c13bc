/*
 * Paints a label's text in a rectangle one line high, centred in the contents area.
 */
#include "VerticalTextField.h"

#include <QPainter>
#include <QStyle>

VerticalTextField::VerticalTextField(QWidget* parent) : QLabel(parent) {}

QRectF VerticalTextField::textRect(const QRectF& bounds, qreal cellHeight)
{
    float d = float(bounds.height()) - float(cellHeight);
    // Written as a negation so that a NaN also returns the bounds unchanged.
    if (!(d > 0))
        return bounds;
    // Bounds 30 high with a cell of 16 give d = 14: the top moves down 7 and the height becomes
    // 16.
    return QRectF(bounds.x(), bounds.y() + d / 2, bounds.width(), bounds.height() - d);
}

void VerticalTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = textRect(contentsRect(), fontMetrics().height()).toRect();
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(), text(),
                          foregroundRole());
}
