// The wrappers of the chart's axes, legend and overlays.
#include "VistraAccess.h"
#include "VistraCore.h"
#include "VistraDataSource.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

// ---------------------------------------------------------------- size axis

VistraSizeAxis::VistraSizeAxis(const std::shared_ptr<Vistra>& chart, GrafonSizeAxis* axis3D) : VistraAxis(chart)
{
    // The core axis is attached first; the four methods below never touch it and answer purely
    // from the application's data source.
    assignCore(m_axis3D, axis3D);
}

VistraSizeAxis::~VistraSizeAxis() = default;

// The data source is held weakly, so it is locked for the length of the call: the local shared
// pointer keeps it alive while it answers. A source that is gone, or was never set, reads as size
// 0.
float VistraSizeAxis::minSizeFromDataSource()
{
    std::shared_ptr<VistraSizeAxisDataSource> source = m_dataSource.lock();
    return source ? source->sizeAxisDataSourceMinSizeForSizeAxis(*this) : 0;
}

float VistraSizeAxis::maxSizeFromDataSource()
{
    std::shared_ptr<VistraSizeAxisDataSource> source = m_dataSource.lock();
    return source ? source->sizeAxisDataSourceMaxSizeForSizeAxis(*this) : 0;
}

// Unlike the sizes above, a missing source gives nullopt here and not 0, because 0 is a legitimate
// axis value: a source answering 0 yields an optional holding 0, no source yields an empty one.
std::optional<double> VistraSizeAxis::minValueFromDataSource()
{
    std::shared_ptr<VistraSizeAxisDataSource> source = m_dataSource.lock();
    return source ? source->sizeAxisDataSourceMinForSizeAxis(*this) : std::nullopt;
}

std::optional<double> VistraSizeAxis::maxValueFromDataSource()
{
    std::shared_ptr<VistraSizeAxisDataSource> source = m_dataSource.lock();
    return source ? source->sizeAxisDataSourceMaxForSizeAxis(*this) : std::nullopt;
}

// ---------------------------------------------------------------- time axis

VistraTimeAxis::VistraTimeAxis(const std::shared_ptr<Vistra>& chart, GrafonTimeAxis* axis3D) : VistraAxis(chart)
{
    assignCore(m_axis3D, axis3D);
    // A null core axis ends construction here with the mirrors unset, since everything below
    // dereferences it.
    if (!axis3D)
        return;
    // The public axis plays continuously, not tick by tick.
    axis3D->setPlayTimelineStepByStep(false);
    // The font and the two colours are copied out of the core axis once, so the wrapper's mirrors
    // start with the engine's own values.
    m_tickTitlesFont = VistraTypesConverter::convertFont(axis3D->font());
    m_tickTitlesColor = VistraTypesConverter::convertColor(axis3D->labelsColor());
    m_tickColor = VistraTypesConverter::convertColor(axis3D->tickColor());
}

VistraTimeAxis::~VistraTimeAxis() = default;

std::optional<std::vector<std::string>> VistraTimeAxis::timestampsFromDataSource()
{
    std::shared_ptr<VistraTimeAxisDataSource> source = m_dataSource.lock();
    // Two cases end as nullopt: no live source, and a source that answers with an empty list. A
    // list of one title is passed on as it is, even if that title is an empty string, since only
    // the length of the list is tested.
    std::optional<std::vector<std::string>> stamps =
        source ? source->timeAxisDataSourceTimestampsForAxis(*this) : std::nullopt;
    // No titles at all reads as none.
    return stamps && !stamps->empty() ? stamps : std::nullopt;
}

// ---------------------------------------------------------------- legend

VistraLegend::VistraLegend(const std::shared_ptr<Vistra>& chart, NWScrollLegend* legend3D) : VistraPlaced(chart)
{
    set3DLegend(legend3D);
}

// Attaches no core legend; set3DLegend is the step that supplies one, as the constructor above and
// the scale legend's constructor do.
VistraLegend::VistraLegend() = default;

VistraLegend::~VistraLegend() = default;

// ---------------------------------------------------------------- overlays

VistraStaticLine::VistraStaticLine()
{
    // The line returned by staticLine() is held by a temporary that ends with this statement, so
    // the member must take its own reference within it. The methods below use the member without a
    // null check and rely on this.
    assignCore(m_staticLine3D, GrafonStaticLine::staticLine().get());
    m_color = VistraTypesConverter::convertColor(m_staticLine3D.get()->color());
}

// The mirror keeps the optional exactly as given while the core line gets the converted form; both
// are written here so that they stay in step.
void VistraStaticLine::setColor(const std::optional<Color>& color)
{
    m_color = color;
    m_staticLine3D.get()->setColor(VistraTypesConverter::convertColor(color));
}

float VistraStaticLine::thickness() const { return m_staticLine3D.get()->thickness; }
void VistraStaticLine::setThickness(float thickness)
{
    // A refused value is dropped silently and the previous thickness stays in force; setPosition
    // works the same way.
    if (internal::acceptedSetting(thickness))
        m_staticLine3D.get()->thickness = thickness;
}
float VistraStaticLine::position() const { return m_staticLine3D.get()->position; }
void VistraStaticLine::setPosition(float position)
{
    if (internal::acceptedSetting(position))
        m_staticLine3D.get()->position = position;
}
bool VistraStaticLine::visible() const { return m_staticLine3D.get()->visible(); }
void VistraStaticLine::setVisible(bool visible) { m_staticLine3D.get()->setVisible(visible); }

std::optional<VistraInterpolationRange>
VistraStaticLine::nearestPointIndicesForSeries(const std::shared_ptr<VistraSeries>& series) const
{
    // A null series, or one without a core object, gives nullopt. That differs from a range whose
    // indices are -1, which means the series was searched.
    GrafonSeries* core = series ? SeriesAccess::series3D(*series) : nullptr;
    if (!core)
        return std::nullopt;
    // The two points of the series on either side of the line (-1 where
    // there is none) and the ratio of the line's place between them.
    int64_t left = -1;
    int64_t right = -1;
    // The call fills left and right by reference, so it stands in a statement of its own: the
    // order in which function arguments are evaluated is unspecified, and folded into the return
    // below it could run after the indices were read.
    const double t = m_staticLine3D.get()->nearestPointIndices(core, left, right);
    return VistraInterpolationRange(left, right, t);
}

VistraStaticLine::~VistraStaticLine() = default;

std::shared_ptr<VistraStaticLine> VistraStaticLine::create() { return std::make_shared<VistraStaticLine>(); }

VistraScaleLegend::VistraScaleLegend() { set3DLegend(NNew<NWScaleLegend>().get()); }

// Delegating to the default constructor attaches the core legend before the body runs, so setScale
// already has one to work on.
VistraScaleLegend::VistraScaleLegend(std::shared_ptr<VistraBrushScale> scale) : VistraScaleLegend()
{
    setScale(std::move(scale));
}

VistraScaleLegend::~VistraScaleLegend() = default;

std::shared_ptr<VistraScaleLegend> VistraScaleLegend::create() { return std::make_shared<VistraScaleLegend>(); }

std::shared_ptr<VistraScaleLegend> VistraScaleLegend::create(std::shared_ptr<VistraBrushScale> scale)
{
    return std::make_shared<VistraScaleLegend>(std::move(scale));
}

} // namespace vistra
