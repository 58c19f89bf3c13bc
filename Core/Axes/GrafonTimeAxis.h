// The chart's time slider: the widget's buttons, ticked slider and playback,
// with the timestamps taken from a data source, or from a stored array when
// there is no source.
#pragma once

#include <cstdint>

#include "NArray.h"
#include "NWTimeAxis.h"

class GrafonTimeAxis;

N_DECLARE_CLASSNAME(GrafonTimeAxisDataSource);

// Supplies a time axis' timestamps; implemented by the public interface.
class GrafonTimeAxisDataSource : public NMixin<GrafonTimeAxisDataSource, GrafonTimeAxisDataSource_className> {
public:
    // The timestamp titles, or null.
    virtual NSmartPtr<NArray> timeAxisDataSourceTimestampsForAxis(GrafonTimeAxis* axis) = 0;
    virtual int64_t timeAxisDataSourceNumberOfTimestampsForAxis(GrafonTimeAxis* axis) = 0;
};

N_DECLARE_CLASSNAME(GrafonTimeAxis);

class GrafonTimeAxis : public NInherits<GrafonTimeAxis, NWTimeAxis, GrafonTimeAxis_className> {
public:
    GrafonTimeAxisDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(GrafonTimeAxisDataSource* dataSource) { m_dataSource = dataSource; }
    NArray* timestamps() const { return m_timestamps; }
    void setTimestamps(NArray* timestamps) { m_timestamps = timestamps; }

    // The source's count; without a source the stored array's; else 0.
    int64_t numberOfTimestampsFromDataSource();
    // The source's timestamps; without a source the stored array.
    NSmartPtr<NArray> timestampsFromDataSource();

private:
    GrafonTimeAxisDataSource* m_dataSource = nullptr; // not owned
    NSmartPtr<NArray> m_timestamps;
};
