// The window's chart area. Until the public chart view exists it is a
// plain surface in the window's base colour, which the chart controller is
// handed as its chart; it answers the colour theme that the chart takes
// from the system's appearance: 1 (dark) when the window colour of its
// palette is dark, 0 (light) otherwise.
#pragma once

#include <QWidget>

#include <cstdint>

class ChartArea : public QWidget {
    Q_OBJECT
public:
    explicit ChartArea(QWidget* parent = nullptr);

    int64_t colorTheme() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
