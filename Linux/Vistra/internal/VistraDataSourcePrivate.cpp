/*
 * Answers the core's data-source questions for one chart by putting them to the chart's public
 * objects. The assemble and extend methods ask the series and axes in one sweep, fill local
 * containers and move them into the members at the end, so the core's later questions read a
 * complete set. Series answers lie in parallel arrays addressed through one map from core series
 * to position, value-axis answers in an array indexed by axis kind. Questions about names,
 * lengths, texts and marker sizes skip the caches and reach the public object when asked. The
 * chart is held weakly and locked again in each method that needs it, and calls into application
 * code are wrapped in answer().
 */
#include "VistraDataSourcePrivate.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "NBitmap.h"
#include "NDate.h"
#include "NDebug.h"
#include "NNull.h"
#include "NString.h"
#include "VistraAccess.h"
#include "VistraAnswers.h"
#include "VistraLabel.h"
#include "VistraTypesConverter.h"

using vistra::ChartAccess;
using vistra::PointAccess;
using vistra::SeriesAccess;
using vistra::Vistra;
using vistra::VistraTypesConverter;
using vistra::VistraValueAxis;
using vistra::internal::answer;

N_DEFINE_CLASSNAME(VistraDataSourcePrivate);

namespace {

// The null object stands for an absent element.
void appendOrNull(NMutableArray* cache, NObject* object)
{
    // An absent element still takes a slot. The per-series arrays share one index, so leaving a
    // gap out would shift the elements of all later series by one.
    if (object)
        cache->addObject(object);
    else
        cache->addObject(NNull::null());
}

// The core points of the public points from `first` on, null objects for
// absent ones.
NSmartPtr<NMutableArray> corePoints(const std::vector<std::shared_ptr<vistra::VistraPoint>>& points, size_t first)
{
    // With 5 points and first = 3 the result holds points 3 and 4. A first at or beyond the end
    // gives an empty array, not null.
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (size_t i = first; i < points.size(); ++i)
        appendOrNull(array, points[i] ? PointAccess::point3D(*points[i]) : nullptr);
    return array;
}

// All the core points of a series, the null object when it has none.
NSmartPtr<NObject> allCorePoints(const std::optional<std::vector<std::shared_ptr<vistra::VistraPoint>>>& points)
{
    // No points and an empty list are stored alike as the null object, which cachedElement turns
    // into a null answer, so the core gets null here and not an empty array.
    if (!points || points->empty())
        return NSmartPtr<NObject>(NNull::null());
    return corePoints(*points, 0);
}

// Maps the core's axis kind to the chart's public axis: 0 to 5 are looked up in the cartesian
// system, 6 and 7 in the polar one. The result is null when the chart lacks that system or the
// kind is outside 0 to 7, so callers must test it.
std::shared_ptr<VistraValueAxis> publicAxis(const Vistra& chart, GrafonValueAxisKind kind)
{
    if (kind >= 0 && kind < 6) {
        std::shared_ptr<vistra::VistraCartesianSystem> system = chart.cartesianSystem();
        if (!system)
            return nullptr;
        switch (kind) {
        case 0:
            return system->xAxis();
        case 1:
            return system->sxAxis();
        case 2:
            return system->yAxis();
        case 3:
            return system->syAxis();
        case 4:
            return system->zAxis();
        // Only kind 5 gets here, since the enclosing test limits the range to 0 to 5.
        default:
            return system->szAxis();
        }
    }
    std::shared_ptr<vistra::VistraPolarSystem> polar = chart.polarSystem();
    if (!polar)
        return nullptr;
    if (kind == 6)
        return polar->azimuthAxis();
    if (kind == 7)
        return polar->radiusAxis();
    return nullptr;
}

} // namespace

// The new bridge starts with its caches unset; until the first fill the cached questions answer
// null, or 0 for the number of timestamps. The core series are pointed at the bridge later, in
// assembleValues.
NSmartPtr<VistraDataSourcePrivate> VistraDataSourcePrivate::dataSource(const std::shared_ptr<Vistra>& chart)
{
    NSmartPtr<VistraDataSourcePrivate> bridge = NNew<VistraDataSourcePrivate>();
    bridge->m_chart = chart;
    return bridge;
}

// The series pointer serves as a key only and is not dereferenced. A series added to the chart
// after the last fill is not in the map and gives -1.
int64_t VistraDataSourcePrivate::indexOfSeries(GrafonSeries* series) const
{
    auto found = m_indices.find(series);
    return found == m_indices.end() ? -1 : found->second;
}

// ---------------------------------------------------------------- filling the caches

void VistraDataSourcePrivate::makeSeriesCaches()
{
    // Creates just the arrays that are still missing and leaves filled ones alone. An extension
    // may come before any assembly, and extendValues calls a method on the extra-points array when
    // the chart is gone.
    for (NSmartPtr<NMutableArray>* cache : {&m_points, &m_extraPoints, &m_names, &m_images, &m_disabledImages}) {
        if (!*cache)
            *cache = NMutableArray::mutableArray();
    }
}

// Rebuilds all the per-series caches and the timestamps from fresh answers. With the chart gone
// the loop has nothing to visit, and the caches end up empty with null timestamps.
void VistraDataSourcePrivate::assembleValues()
{
    // The answers go to caches of their own first: an answer that throws
    // to the application's call leaves the caches the core works from as
    // they were.
    std::shared_ptr<Vistra> chart = m_chart.lock();
    std::shared_ptr<vistra::VistraTimeAxis> timeAxis = chart ? chart->timeAxis() : nullptr;
    // Stays null without a time axis, which the timestamp count reports as 0.
    NSmartPtr<NArray> timestamps = timeAxis
        ? VistraTypesConverter::convertStrings(answer(
            "timeAxisDataSourceTimestampsForAxis", [&] { return timeAxis->timestampsFromDataSource(); },
            std::optional<std::vector<std::string>>()))
        : nullptr;

    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> extraPoints = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> names = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> disabledImages = NMutableArray::mutableArray();
    std::unordered_map<GrafonSeries*, int64_t> indices;
    // A copy: a data source may change the chart's series while asked.
    std::vector<std::shared_ptr<vistra::VistraSeries>> series =
        chart ? chart->series() : std::vector<std::shared_ptr<vistra::VistraSeries>>();
    // Each pass must append exactly one element to each of the five arrays, because the position
    // recorded in indices addresses them all.
    for (size_t i = 0; i < series.size(); ++i) {
        vistra::VistraSeries& one = *series[i];
        GrafonSeries* series3D = SeriesAccess::series3D(one);
        // From here on the core series puts its questions to this bridge, not to the application's
        // data source.
        series3D->setDataSource(this);
        // The exchange runs only when the source is gone, thanks to the short circuit, so the flag
        // is not used up by healthy series. One message serves all the series of the chart.
        if (SeriesAccess::dataSourceGone(one) && !m_toldSourceGone.exchange(true))
            NLogImpl("Vistra: a series' data source is gone, so the series has no points: a series holds its data "
                     "source weakly (one made for the setDataSource call alone goes when the call returns); keep a "
                     "shared_ptr to the data source while the series uses it");
        // Has to come before one.points() is read below, otherwise the cache would take the points
        // from before this question.
        answer("seriesDataSourcePointsForSeries", [&] { one.obtainPointsFromDataSource(); });
        indices[series3D] = int64_t(i);
        appendOrNull(names,
                     VistraTypesConverter::convertString(answer(
                         "seriesDataSourceNameForSeries", [&] { return one.nameFromDataSource(); },
                         std::optional<std::string>())));
        appendOrNull(images,
                     VistraTypesConverter::convertImage(answer(
                         "seriesDataSourceImageForSeries", [&] { return one.imageFromDataSource(); },
                         std::optional<vistra::Image>())));
        appendOrNull(disabledImages,
                     VistraTypesConverter::convertImage(answer(
                         "seriesDataSourceDisabledImageForSeries", [&] { return one.disabledImageFromDataSource(); },
                         std::optional<vistra::Image>())));
        points->addObject(allCorePoints(one.points()));
        // An assembly appends nothing to an earlier state, so the slot is filled with the null
        // object to keep the array as long as the others. The extra-points question then answers
        // null until an extension.
        extraPoints->addObject(NNull::null());
    }
    // All questions have been asked by now. The arrays and the index map are replaced together,
    // since an index is valid only for arrays built in the same pass.
    m_timestamps = timestamps;
    m_points = points;
    m_extraPoints = extraPoints;
    m_names = names;
    m_images = images;
    m_disabledImages = disabledImages;
    m_indices = std::move(indices);
}

// Asks the series for additional points and rebuilds both point caches and the index map. Names,
// images and timestamps are not asked again and stay as the last assembly left them.
void VistraDataSourcePrivate::extendValues()
{
    makeSeriesCaches();
    std::shared_ptr<Vistra> chart = m_chart.lock();
    if (!chart) {
        // With the array emptied every index lies past its end, so the extra-points question
        // answers null and no earlier extension is handed out again.
        m_extraPoints->removeAllObjects();
        return;
    }
    std::vector<std::shared_ptr<vistra::VistraSeries>> series = chart->series();
    // The whole points cache follows the series as extended (old points
    // dropped, new ones appended), so that later questions get the series
    // entire; the extra cache holds only what this extension appended.
    NSmartPtr<NMutableArray> whole = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> extra = NMutableArray::mutableArray();
    std::unordered_map<GrafonSeries*, int64_t> indices;
    for (size_t i = 0; i < series.size(); ++i) {
        vistra::VistraSeries& one = *series[i];
        answer("seriesDataSourceExtraPointsForSeries", [&] { one.extendPointsFromDataSource(); });
        indices[SeriesAccess::series3D(one)] = int64_t(i);
        const auto& points = one.points();
        uint64_t count = points ? points->size() : 0;
        // Read after the extension, so that a change the call makes to this count is taken into
        // account.
        uint64_t previous = one.prevPointsCount();
        whole->addObject(allCorePoints(points));
        if (previous < count) {
            // Moves the mark to the new end so that the next extension starts there. With previous
            // 100 and count 103, the extra array gets points 100, 101 and 102 and the mark becomes
            // 103.
            one.setPrevPointsCount(count);
            extra->addObject(corePoints(*points, size_t(previous)));
        } else {
            // Nothing lies beyond the mark, so the stored count is left as it is and the slot gets
            // the null object.
            extra->addObject(NNull::null());
        }
    }
    m_points = whole;
    m_extraPoints = extra;
    m_indices = std::move(indices);
}

namespace {

void logOnce(std::atomic<bool>& logged, const char* message)
{
    // The exchange returns the old value, so exactly one caller sees false and logs, even if
    // several arrive at once. The text goes through "%s" so that a percent sign in it is not read
    // as a format.
    if (!logged.exchange(true))
        NLogImpl("%s", message);
}

} // namespace

// An answer that is no number is no answer (the axis follows the data);
// a step that cannot step (0, below 0, not finite) likewise; a minimum
// above the maximum is taken the other way round. Each cause is said once.
void VistraDataSourcePrivate::sanitizeAxisAnswers(std::optional<double>& min, std::optional<double>& max,
                                                  std::optional<double>& step)
{
    // Function statics, hence shared by all charts of the process, unlike the m_told flags, which
    // belong to one bridge.
    static std::atomic<bool> loggedBound{false}, loggedStep{false}, loggedOrder{false};
    // Runs before the order test below. An infinite minimum would otherwise count as above a
    // finite maximum and be swapped into its place.
    for (std::optional<double>* bound : {&min, &max})
        if (*bound && !std::isfinite(**bound)) {
            logOnce(loggedBound, "Vistra: an axis minimum or maximum that is not a finite number is ignored");
            bound->reset();
        }
    // Written as a negated "finite and above 0", so NaN is caught along with 0, negative and
    // infinite steps.
    if (step && !(std::isfinite(*step) && *step > 0)) {
        logOnce(loggedStep, "Vistra: an axis step that is not a finite number above 0 is ignored");
        step.reset();
    }
    // Needs both bounds; a single one has nothing to be compared with. A minimum of 10 with a
    // maximum of 2 becomes 2 and 10, while equal bounds stay as they are.
    if (min && max && *min > *max) {
        logOnce(loggedOrder, "Vistra: an axis minimum above its maximum is taken the other way round");
        std::swap(*min, *max);
    }
}

void VistraDataSourcePrivate::assembleExtremums() { fillExtremums(false); }

void VistraDataSourcePrivate::extendExtremums() { fillExtremums(true); }

// Serves both assembly and extension; the flag changes nothing but which ticks question is put to
// the axes of kinds 0 to 5. Minimum, maximum and step are asked afresh either way.
void VistraDataSourcePrivate::fillExtremums(bool extend)
{
    using Number = std::optional<double>;
    using Texts = std::optional<std::vector<std::string>>;
    std::shared_ptr<Vistra> chart = m_chart.lock();
    std::shared_ptr<vistra::VistraSizeAxis> sizeAxis = publicSizeAxis();
    // Filled aside, taken when every answer is in (see assembleValues).
    NSmartPtr<NNumber> sizeMin, sizeMax;
    // Without a size axis both locals stay null and clear the earlier limits when they are stored
    // below.
    if (sizeAxis) {
        sizeMin = VistraTypesConverter::convertNumber(answer(
            "sizeAxisDataSourceMinForSizeAxis", [&] { return sizeAxis->minValueFromDataSource(); }, Number()));
        sizeMax = VistraTypesConverter::convertNumber(answer(
            "sizeAxisDataSourceMaxForSizeAxis", [&] { return sizeAxis->maxValueFromDataSource(); }, Number()));
    }
    // Starts with null entries. A kind whose axis the chart lacks is skipped in the loop, so its
    // null entry later overwrites what an earlier fill had stored.
    Extremums extremums[kKindCount];
    for (GrafonValueAxisKind kind = 0; kind < kKindCount; ++kind) {
        Extremums& entry = extremums[kind];
        std::shared_ptr<VistraValueAxis> axis = chart ? publicAxis(*chart, kind) : nullptr;
        if (!axis)
            continue;
        Number min = answer(
            "valueAxisDataSourceMinForValueAxis", [&] { return axis->minFromDataSource(); }, Number());
        Number max = answer(
            "valueAxisDataSourceMaxForValueAxis", [&] { return axis->maxFromDataSource(); }, Number());
        Number step = answer(
            "valueAxisDataSourceStepForValueAxis", [&] { return axis->stepFromDataSource(); }, Number());
        // Corrects the three optionals in place, so it must run before they are converted for the
        // core; a dropped value then becomes a null number.
        sanitizeAxisAnswers(min, max, step);
        entry.min = VistraTypesConverter::convertNumber(min);
        entry.max = VistraTypesConverter::convertNumber(max);
        entry.step = VistraTypesConverter::convertNumber(step);
        // Kinds 6 and 7, the polar axes, are asked the ordinary ticks question during an extension
        // too.
        const bool extraTicks = extend && kind < 6;
        entry.ticks = VistraTypesConverter::convertStrings(
            extraTicks ? answer(
                "valueAxisDataSourceExtraTicksForValueAxis", [&] { return axis->extraTicksFromDataSource(); }, Texts())
                       : answer(
                           "valueAxisDataSourceTicksForValueAxis", [&] { return axis->ticksFromDataSource(); },
                           Texts()));
    }
    // Reached after the last question, so an exception that leaves one of the questions keeps the
    // previous limits whole.
    m_sizeMin = sizeMin;
    m_sizeMax = sizeMax;
    for (GrafonValueAxisKind kind = 0; kind < kKindCount; ++kind)
        m_extremums[kind] = extremums[kind];
}

// ---------------------------------------------------------------- series

NObject* VistraDataSourcePrivate::cachedElement(NMutableArray* cache, GrafonSeries* series) const
{
    // Gives null when the cache has not been made yet, when the series is unknown, and when its
    // slot holds the null object. The test for a negative index comes before the cast, which would
    // turn -1 into a huge unsigned number. The pointer returned is raw; callers wrap it in an
    // NSmartPtr to hold a reference of their own.
    int64_t index = indexOfSeries(series);
    if (!cache || index < 0 || uint64_t(index) >= cache->count())
        return nullptr;
    NObject* element = cache->objectAtIndexNR(uint64_t(index));
    return NQueryClass<NNull>(element) ? nullptr : element;
}

// Answers with the whole series even after an extension, since extendValues rebuilds this cache in
// full. A series at position 2 gets element 2 of the array.
NSmartPtr<NArray> VistraDataSourcePrivate::seriesDataSourcePointsForSeries(GrafonSeries* series)
{
    return NSmartPtr<NArray>(NQueryClass<NMutableArray>(cachedElement(m_points, series)));
}

// Null after an assembly, and also after an extension that brought this series no new points.
NSmartPtr<NArray> VistraDataSourcePrivate::seriesDataSourceExtraPointsForSeries(GrafonSeries* series)
{
    return NSmartPtr<NArray>(NQueryClass<NMutableArray>(cachedElement(m_extraPoints, series)));
}

NSmartPtr<NString> VistraDataSourcePrivate::seriesDataSourceNameForSeries(GrafonSeries* series)
{
    return NSmartPtr<NString>(NQueryClass<NString>(cachedElement(m_names, series)));
}

NSmartPtr<NBitmap> VistraDataSourcePrivate::seriesDataSourceImageForSeries(GrafonSeries* series)
{
    return NSmartPtr<NBitmap>(NQueryClass<NBitmap>(cachedElement(m_images, series)));
}

NSmartPtr<NBitmap> VistraDataSourcePrivate::seriesDataSourceDisabledImageForSeries(GrafonSeries* series)
{
    return NSmartPtr<NBitmap>(NQueryClass<NBitmap>(cachedElement(m_disabledImages, series)));
}

// ---------------------------------------------------------------- size and time axes

std::shared_ptr<vistra::VistraSizeAxis> VistraDataSourcePrivate::publicSizeAxis() const
{
    // Looked up anew at each call, so an axis exchanged on the chart between two questions is
    // picked up.
    std::shared_ptr<Vistra> chart = m_chart.lock();
    return chart ? chart->sizeAxis() : nullptr;
}

// Asked live. A missing chart or size axis gives 0, the same value that is passed to answer() as
// the fallback.
float VistraDataSourcePrivate::sizeAxisDataSourceMinSizeForSizeAxis(GrafonSizeAxis*)
{
    std::shared_ptr<vistra::VistraSizeAxis> axis = publicSizeAxis();
    return axis ? answer(
               "sizeAxisDataSourceMinSizeForSizeAxis", [&] { return axis->minSizeFromDataSource(); }, 0.0f)
                : 0;
}

float VistraDataSourcePrivate::sizeAxisDataSourceMaxSizeForSizeAxis(GrafonSizeAxis*)
{
    std::shared_ptr<vistra::VistraSizeAxis> axis = publicSizeAxis();
    return axis ? answer(
               "sizeAxisDataSourceMaxSizeForSizeAxis", [&] { return axis->maxSizeFromDataSource(); }, 0.0f)
                : 0;
}

// The axis argument is not needed, as the chart offers a single size axis. The value dates from
// the last fillExtremums.
NSmartPtr<NNumber> VistraDataSourcePrivate::sizeAxisDataSourceMinForSizeAxis(GrafonSizeAxis*) { return m_sizeMin; }

NSmartPtr<NNumber> VistraDataSourcePrivate::sizeAxisDataSourceMaxForSizeAxis(GrafonSizeAxis*) { return m_sizeMax; }

NSmartPtr<NArray> VistraDataSourcePrivate::timeAxisDataSourceTimestampsForAxis(GrafonTimeAxis*) { return m_timestamps; }

// Counts the same cached array that the timestamps question returns, so the two answers agree.
int64_t VistraDataSourcePrivate::timeAxisDataSourceNumberOfTimestampsForAxis(GrafonTimeAxis*)
{
    return m_timestamps ? int64_t(m_timestamps->count()) : 0;
}

// ---------------------------------------------------------------- value axes

const VistraDataSourcePrivate::Extremums* VistraDataSourcePrivate::extremumsOf(GrafonValueAxis* axis) const
{
    // The kind comes from the core and is used as an array index, so it is checked against 0 to 7
    // first. The returned pointer leads into m_extremums, whose entries the next fill overwrites.
    if (!axis || axis->kind() < 0 || axis->kind() >= kKindCount)
        return nullptr;
    return &m_extremums[axis->kind()];
}

// Null can mean an axis without an entry, a question without an answer, a value dropped by
// sanitizeAxisAnswers, or no fill so far.
NSmartPtr<NNumber> VistraDataSourcePrivate::valueAxisDataSourceMinForValueAxis(GrafonValueAxis* axis)
{
    const Extremums* entry = extremumsOf(axis);
    return entry ? entry->min : nullptr;
}

NSmartPtr<NNumber> VistraDataSourcePrivate::valueAxisDataSourceMaxForValueAxis(GrafonValueAxis* axis)
{
    const Extremums* entry = extremumsOf(axis);
    return entry ? entry->max : nullptr;
}

NSmartPtr<NNumber> VistraDataSourcePrivate::valueAxisDataSourceStepForValueAxis(GrafonValueAxis* axis)
{
    const Extremums* entry = extremumsOf(axis);
    return entry ? entry->step : nullptr;
}

NSmartPtr<NArray> VistraDataSourcePrivate::valueAxisDataSourceTicksForValueAxis(GrafonValueAxis* axis)
{
    const Extremums* entry = extremumsOf(axis);
    return entry ? entry->ticks : nullptr;
}

NSmartPtr<NArray> VistraDataSourcePrivate::valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis* axis)
{
    // Both ticks questions read the same slot. After extendExtremums it holds the extra ticks for
    // kinds 0 to 5, after assembleExtremums the full ones.
    return valueAxisDataSourceTicksForValueAxis(axis);
}

// Finds the public axis for the live questions. The core axis is tested before its kind is read,
// so null is allowed.
std::shared_ptr<VistraValueAxis> VistraDataSourcePrivate::publicAxisOf(GrafonValueAxis* axis) const
{
    std::shared_ptr<Vistra> chart = m_chart.lock();
    return chart && axis ? publicAxis(*chart, axis->kind()) : nullptr;
}

// Asks for the name live and compares it with the text now in the caption, to tell the application
// when a text it set is about to be lost.
NSmartPtr<NString> VistraDataSourcePrivate::valueAxisDataSourceNameForValueAxis(GrafonValueAxis* axis)
{
    std::shared_ptr<VistraValueAxis> publicOne = publicAxisOf(axis);
    if (!publicOne)
        return nullptr;
    std::optional<std::string> name = answer(
        "valueAxisDataSourceNameForAxis", [&] { return publicOne->nameFromDataSource(); },
        std::optional<std::string>());
    // The answer replaces the caption's text at every update, one set
    // through the caption too; that is said once per axis.
    std::shared_ptr<vistra::VistraLabel> caption = publicOne->caption();
    std::optional<std::string> set = caption ? caption->text() : std::nullopt;
    const int32_t kind = axis->kind();
    // A missing answer differs from any text set, so it counts as a replacement too: a caption
    // "Price" with the answer "Price" is silent, with no answer it is reported. The kind is
    // checked before it indexes the flags, and the exchange stands last so that a flag is used up
    // only when the message is really logged.
    if (set && !set->empty() && set != name && kind >= 0 && kind < kKindCount
        && !m_toldCaptionReplaced[kind].exchange(true))
        NLogImpl("Vistra: an axis caption shows its axis data source's name answer, which replaces the text set "
                 "through caption()->setText at every update (no answer clears it): answer "
                 "valueAxisDataSourceNameForAxis with the caption's text instead");
    return VistraTypesConverter::convertString(name);
}

NSmartPtr<NNumber> VistraDataSourcePrivate::valueAxisDataSourceLengthForValueAxis(GrafonValueAxis* axis)
{
    std::shared_ptr<VistraValueAxis> publicOne = publicAxisOf(axis);
    return publicOne ? VistraTypesConverter::convertNumber(answer(
               "valueAxisDataSourceLengthForValueAxis", [&] { return publicOne->lengthFromDataSource(); },
               std::optional<double>()))
                     : nullptr;
}

// Asked live because the value is known only when the core formats it. Null when the chart or the
// axis is gone.
NSmartPtr<NString> VistraDataSourcePrivate::valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis* axis,
                                                                                     double value)
{
    std::shared_ptr<VistraValueAxis> publicOne = publicAxisOf(axis);
    return publicOne ? VistraTypesConverter::convertString(answer(
               "valueAxisDataSourceDoubleToStringForValueAxis", [&] { return publicOne->doubleToString(value); },
               std::optional<std::string>()))
                     : nullptr;
}

NSmartPtr<NString> VistraDataSourcePrivate::valueAxisDataSourceDateToStringForAxis(GrafonValueAxis* axis, NDate* date,
                                                                                   double tickInterval)
{
    std::shared_ptr<VistraValueAxis> publicOne = publicAxisOf(axis);
    if (!publicOne)
        return nullptr;
    // A date that does not convert is replaced by a default-constructed one, so the application's
    // formatter is called in any case.
    vistra::Date when = VistraTypesConverter::convertDate(date).value_or(vistra::Date{});
    return VistraTypesConverter::convertString(answer(
        "valueAxisDataSourceDateTickIntervalToStringForAxis",
        [&] { return publicOne->dateToString(when, tickInterval); }, std::optional<std::string>()));
}

NSmartPtr<NDate> VistraDataSourcePrivate::valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis*) { return nullptr; }

NSmartPtr<NDate> VistraDataSourcePrivate::valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis*) { return nullptr; }

NSmartPtr<NNumber> VistraDataSourcePrivate::valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis*)
{
    return nullptr;
}

// ---------------------------------------------------------------- scale legends

NSmartPtr<NString> VistraDataSourcePrivate::scaleLegendEntryForValues(NWScaleLegend* legend, NNumber* lower,
                                                                      NNumber* upper)
{
    // Finds the public legend that wraps the asking core legend by comparing pointers, then lets
    // its delegate word the range.
    std::shared_ptr<Vistra> chart = m_chart.lock();
    if (!chart)
        return nullptr;
    for (const std::shared_ptr<vistra::VistraScaleLegend>& candidate : chart->scaleLegends()) {
        if (!candidate || vistra::ScaleLegendAccess::scaleLegend3D(*candidate) != legend)
            continue;
        std::shared_ptr<vistra::VistraScaleLegendDelegate> delegate = candidate->scaleDelegate();
        // The matching legend has been found, so the search ends here with null and the remaining
        // legends are not tried.
        if (!delegate)
            return nullptr;
        return VistraTypesConverter::convertString(answer(
            "scaleLegendDelegateStringRepresentationOfRangeFromToForScaleLegend",
            [&] {
                return delegate->scaleLegendDelegateStringRepresentationOfRangeFromToForScaleLegend(
                    VistraTypesConverter::convertNumber(lower), VistraTypesConverter::convertNumber(upper), *candidate);
            },
            std::optional<std::string>()));
    }
    // Reached when no legend of this chart wraps the given core object.
    return nullptr;
}
