// A value-axis mark whose value follows a series: the value of the bound
// series' point in view nearest to one end of the visible range, so that
// the mark moves with the data while the user scrolls. With
// preventOverlapping (set on a new mark) it keeps clear of the other series
// marks on its axis. The series is a mirror: the mark keeps the series it
// was given and binds the chart's series behind it. Main thread only.
#pragma once

#include <memory>

#include "VistraValueAxisMark.h"

namespace vistra {

class VistraSeries;
struct ValueAxisSeriesMarkAccess;

class VISTRA_EXPORT VistraValueAxisSeriesMark : public VistraValueAxisMark {
public:
    static std::shared_ptr<VistraValueAxisSeriesMark> seriesMark();
    VistraValueAxisSeriesMark();
    ~VistraValueAxisSeriesMark() override;

    // None on a new mark.
    std::shared_ptr<VistraSeries> series() const { return m_series; }
    // None unbinds the mark.
    void setSeries(std::shared_ptr<VistraSeries> series);
    bool preventOverlapping() const;
    void setPreventOverlapping(bool prevent);

private:
    friend struct ValueAxisSeriesMarkAccess;
    std::shared_ptr<VistraSeries> m_series;
};

} // namespace vistra
