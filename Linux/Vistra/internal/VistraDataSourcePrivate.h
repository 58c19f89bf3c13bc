// The bridge between the core's data-source interfaces and the public
// objects of one chart.
//
// Before each refresh the public chart has the bridge ask its series and
// axes once (assembleValues, assembleExtremums, extendValues,
// extendExtremums) and keep the answers; the core's questions during the
// refresh are then answered from these caches. Only questions that depend
// on a value the core holds when it asks (axis names and lengths, number
// and date texts, marker sizes, scale-legend texts) go to the public
// objects live.
//
// Per series, by its position in the chart's series at the last assembly,
// the bridge keeps the points, the name and the two legend images. The
// points are kept twice: all of the series' points, and (after extendValues)
// the points that the last extension appended; the core's points question
// answers the first, its extra-points question the second. So a refresh
// that follows an extension (updateSeries, streamData, a time-index change)
// still hands the core the whole series.
//
// The bridge holds its chart weakly: the chart owns the bridge. With the
// chart gone every question answers null. Main thread, like the chart.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "GrafonSeries.h"
#include "GrafonSizeAxis.h"
#include "GrafonTimeAxis.h"
#include "GrafonValueAxis.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWScaleLegend.h"
#include "VistraExport.h"

namespace vistra {
class Vistra;
class VistraSizeAxis;
class VistraValueAxis;
} // namespace vistra

N_DECLARE_CLASSNAME(VistraDataSourcePrivate);

class VISTRA_EXPORT VistraDataSourcePrivate
    : public NInheritsImplements3<VistraDataSourcePrivate, NObject, GrafonSizeAxisDataSource, GrafonTimeAxisDataSource,
                                  NWScaleLegendDelegate, VistraDataSourcePrivate_className>,
      public GrafonSeriesDataSource,
      public GrafonValueAxisDataSource {
public:
    static NSmartPtr<VistraDataSourcePrivate> dataSource(const std::shared_ptr<vistra::Vistra>& chart);

    // ------------------------------------------------ filling the caches
    void assembleValues();
    void assembleExtremums();
    void extendValues();
    void extendExtremums();

    // The series' position at the last assembly; -1 for a series not seen.
    int64_t indexOfSeries(GrafonSeries* series) const;

    // ------------------------------------------------ series
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries* series) override;
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries* series) override;
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries* series) override;
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries* series) override;
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries* series) override;

    // ------------------------------------------------ size axis
    float sizeAxisDataSourceMinSizeForSizeAxis(GrafonSizeAxis* axis) override;
    float sizeAxisDataSourceMaxSizeForSizeAxis(GrafonSizeAxis* axis) override;
    NSmartPtr<NNumber> sizeAxisDataSourceMinForSizeAxis(GrafonSizeAxis* axis) override;
    NSmartPtr<NNumber> sizeAxisDataSourceMaxForSizeAxis(GrafonSizeAxis* axis) override;

    // ------------------------------------------------ time axis
    NSmartPtr<NArray> timeAxisDataSourceTimestampsForAxis(GrafonTimeAxis* axis) override;
    int64_t timeAxisDataSourceNumberOfTimestampsForAxis(GrafonTimeAxis* axis) override;

    // ------------------------------------------------ value axes
    NSmartPtr<NString> valueAxisDataSourceNameForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NNumber> valueAxisDataSourceMinForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NNumber> valueAxisDataSourceMaxForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NNumber> valueAxisDataSourceStepForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NArray> valueAxisDataSourceTicksForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NArray> valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NNumber> valueAxisDataSourceLengthForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NString> valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis* axis, double value) override;
    // Dates reach the core as numbers (minimum, maximum, step): always null.
    NSmartPtr<NDate> valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NDate> valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NNumber> valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis* axis) override;
    NSmartPtr<NString> valueAxisDataSourceDateToStringForAxis(GrafonValueAxis* axis, NDate* date,
                                                              double tickInterval) override;

    // ------------------------------------------------ scale legends
    NSmartPtr<NString> scaleLegendEntryForValues(NWScaleLegend* legend, NNumber* lower, NNumber* upper) override;

private:
    static constexpr int kKindCount = 8;
    struct Extremums {
        NSmartPtr<NNumber> min;
        NSmartPtr<NNumber> max;
        NSmartPtr<NNumber> step;
        NSmartPtr<NArray> ticks;
    };
    void fillExtremums(bool extend);
    static void sanitizeAxisAnswers(std::optional<double>& min, std::optional<double>& max,
                                    std::optional<double>& step);
    void makeSeriesCaches();
    NObject* cachedElement(NMutableArray* cache, GrafonSeries* series) const;
    const Extremums* extremumsOf(GrafonValueAxis* axis) const;
    // The public axes of the chart (null without one or without the chart).
    std::shared_ptr<vistra::VistraSizeAxis> publicSizeAxis() const;
    std::shared_ptr<vistra::VistraValueAxis> publicAxisOf(GrafonValueAxis* axis) const;

    std::weak_ptr<vistra::Vistra> m_chart;
    NSmartPtr<NMutableArray> m_points;
    NSmartPtr<NMutableArray> m_extraPoints;
    NSmartPtr<NMutableArray> m_names;
    NSmartPtr<NMutableArray> m_images;
    NSmartPtr<NMutableArray> m_disabledImages;
    std::unordered_map<GrafonSeries*, int64_t> m_indices;
    NSmartPtr<NNumber> m_sizeMin;
    NSmartPtr<NNumber> m_sizeMax;
    NSmartPtr<NArray> m_timestamps;
    Extremums m_extremums[kKindCount];
    // What was said once for this chart: a series whose data source is
    // gone, an axis caption whose set text the name answer replaced.
    std::atomic<bool> m_toldSourceGone{false};
    std::atomic<bool> m_toldCaptionReplaced[kKindCount] = {};
};
