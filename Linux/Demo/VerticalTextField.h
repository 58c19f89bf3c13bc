// A label whose text is centred vertically in its frame by the rule of the
// demo's text fields: the text's rectangle is the frame's contents, made
// lower by d and moved down by d / 2 when it is d higher than one line of
// the text (d computed in single precision); a frame no higher than the
// line draws the text at its top.
#pragma once

#include <QLabel>

class VerticalTextField : public QLabel {
    Q_OBJECT
public:
    explicit VerticalTextField(QWidget* parent = nullptr);

    // The rectangle the text is drawn in, within `bounds`, for text whose
    // cell is `cellHeight` high.
    static QRectF textRect(const QRectF& bounds, qreal cellHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
