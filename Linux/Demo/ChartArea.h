// The window's chart area: a surface in the window's base colour that holds
// the chart view the program gives it (setChartView), laid over its whole
// bounds; it answers the colour theme that the chart takes from the
// system's appearance: 1 (dark) when the window colour of its palette is
// dark, 0 (light) otherwise.
#pragma once

#include <QWidget>

#include <cstdint>

class ChartArea : public QWidget {
    Q_OBJECT
public:
    explicit ChartArea(QWidget* parent = nullptr);

    int64_t colorTheme() const;

    // Takes the view as a child over its whole bounds; a view given earlier
    // is destroyed.
    void setChartView(QWidget* view);
    QWidget* chartView() const { return m_chartView; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_chartView = nullptr; // a child of this widget
};
