/*
 * Wraps a core point with its states, series, tooltip, label and highlight settings. A point holds
 * either one state in m_singleState or an array in m_states, and the current state is picked from
 * the array by the chart's time index, reached through the series. The series is held weakly, so
 * without it the time index reads 0. Tooltip, label and highlight colour sit in a block made on
 * first need, and the tooltip and label follow the chart of the series whenever setSeries runs.
 */
#include "VistraPoint.h"

#include <cmath>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonTooltip.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "VistraAccess.h"
#include "VistraCore.h"
#include "VistraMirrors.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraSeriesInternals.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

namespace {

// Puts a tooltip or label of a point in its slot: the one it replaces
// leaves the chart, the new one joins the chart of the point's series.
// Answers the new one's core tooltip.
NSmartPtr<GrafonTooltip> replaceAttachment(std::shared_ptr<VistraTooltip>& slot,
                                           std::shared_ptr<VistraTooltip> attachment,
                                           const std::weak_ptr<VistraSeries>& owner)
{
    // Must come before the slot is overwritten, which may drop the last reference to the old one.
    // Setting the same tooltip again unlinks it here and links it again below.
    internal::linkTooltip(slot, nullptr);
    slot = std::move(attachment);
    std::shared_ptr<VistraSeries> series = owner.lock();
    internal::linkTooltip(slot, series ? series->chart() : nullptr);
    return internal::tooltip3D(slot);
}

} // namespace

// Kept apart from the point so that a point without tooltip, label or highlight colour carries
// just one null pointer for them.
struct VistraPoint::Attachments {
    std::shared_ptr<VistraTooltip> tooltip;
    std::shared_ptr<VistraTooltip> label;
    std::optional<Color> highlightColor;
};

namespace {

// A point and its reference count in one allocation.
struct MadePoint final : VistraPoint {};

std::shared_ptr<VistraPoint> makePoint() { return std::make_shared<MadePoint>(); }

} // namespace

VistraPoint::VistraPoint() = default;

VistraPoint::~VistraPoint() = default;

// Makes the block if there is none. The getters below test m_attachments instead of calling this,
// so reading a point never allocates.
VistraPoint::Attachments& VistraPoint::attachments()
{
    if (!m_attachments)
        m_attachments = std::make_unique<Attachments>();
    return *m_attachments;
}

std::shared_ptr<VistraTooltip> VistraPoint::tooltip() const { return m_attachments ? m_attachments->tooltip : nullptr; }

std::shared_ptr<VistraTooltip> VistraPoint::label() const { return m_attachments ? m_attachments->label : nullptr; }

std::optional<Color> VistraPoint::highlightColor() const
{
    return m_attachments ? m_attachments->highlightColor : std::nullopt;
}

std::shared_ptr<VistraPoint> VistraPoint::create()
{
    std::shared_ptr<VistraPoint> point = makePoint();
    point->attachPoint3D(GrafonPoint::pointWithState(GrafonPointState::pointState()));
    point->wrapStatesOf(point->m_point3D.get());
    return point;
}

std::shared_ptr<VistraPoint> VistraPoint::create(std::shared_ptr<VistraPointState> state,
                                                 const std::shared_ptr<VistraSeries>& series)
{
    std::shared_ptr<VistraPoint> point = makePoint();
    // Taken before state is moved into the point below; a null state gives the core point a null
    // one.
    GrafonPointState* state3D = state ? PointStateAccess::pointState3D(*state) : nullptr;
    point->attachPoint3D(GrafonPoint::pointWithSingleState(state3D));
    point->m_singleState = std::move(state);
    point->setSeries(series);
    return point;
}

std::shared_ptr<VistraPoint> VistraPoint::create(std::optional<States> states,
                                                 const std::shared_ptr<VistraSeries>& series)
{
    std::shared_ptr<VistraPoint> point = makePoint();
    NSmartPtr<NMutableArray> states3D;
    if (states) {
        states3D = NMutableArray::mutableArray();
        for (const std::shared_ptr<VistraPointState>& state : *states) {
            GrafonPointState* state3D = state ? PointStateAccess::pointState3D(*state) : nullptr;
            // A null entry becomes an NNull so that the core array keeps the same indexes: for A,
            // null, B the array has three entries and B stays at 2.
            if (state3D)
                states3D->addObject(state3D);
            else
                states3D->addObject(NNull::null());
        }
    }
    point->attachPoint3D(GrafonPoint::pointWithStates(states3D));
    point->setStates(std::move(states));
    point->setSeries(series);
    return point;
}

std::shared_ptr<VistraPoint> PointAccess::createWithPoint3D(GrafonPoint* point3D)
{
    std::shared_ptr<VistraPoint> point = makePoint();
    point->setPoint3DWrappingStates(point3D);
    return point;
}

void VistraPoint::attachPoint3D(GrafonPoint* point) { assignCore(m_point3D, point); }

void VistraPoint::setPoint3DWrappingStates(GrafonPoint* point3D)
{
    attachPoint3D(point3D);
    wrapStatesOf(point3D);
}

// Rebuilds the state wrappers from the core point, dropping the old ones first; a null point
// therefore ends with no states at all.
void VistraPoint::wrapStatesOf(GrafonPoint* point)
{
    m_singleState = nullptr;
    setStates(std::nullopt);
    if (!point)
        return;
    NArray* states3D = point->states();
    // Without an array the point counts as having one state if state(0) gives one, and none
    // otherwise.
    uint64_t count = states3D ? states3D->count() : (point->state(0) ? 1 : 0);
    auto wrapState = [](GrafonPointState* state) {
        return state ? std::make_shared<VistraPointState>(state) : std::shared_ptr<VistraPointState>();
    };
    // A single state goes to m_singleState even when the core keeps it in an array, so states()
    // then answers none.
    if (count == 1) {
        m_singleState = wrapState(point->state(0));
        return;
    }
    // With a count of 0 this stores an empty array, not a missing one, and currentState() then
    // answers null.
    States states;
    for (uint64_t i = 0; i < count; ++i)
        states.push_back(wrapState(point->state(i)));
    setStates(std::move(states));
}

void VistraPoint::setStates(std::optional<States> states)
{
    // Once made, the box stays: a reference states() gave out keeps naming
    // the point's states, as it did when they were held in place.
    if (m_states)
        *m_states = std::move(states);
    else if (states)
        m_states = std::make_unique<std::optional<States>>(std::move(states));
}

// Before any array is stored this refers to a shared empty value, and a reference taken then does
// not follow a later setStates.
const std::optional<VistraPoint::States>& VistraPoint::states() const
{
    static const std::optional<States> none;
    return m_states ? *m_states : none;
}

void VistraPoint::setSeries(const std::shared_ptr<VistraSeries>& series)
{
    m_series = series;
    setChartOfAttachments(series ? series->chart() : nullptr);
}

void VistraPoint::setChartOfAttachments(const std::shared_ptr<Vistra>& chart)
{
    if (!m_attachments)
        return;
    internal::linkTooltip(m_attachments->tooltip, chart);
    internal::linkTooltip(m_attachments->label, chart);
}

// The chart's time index cut to a whole number, for use as an array index; 0 when the series, its
// core or the chart is missing.
uint64_t VistraPoint::timeIndex() const
{
    std::shared_ptr<VistraSeries> series = m_series.lock();
    if (!series)
        return 0;
    GrafonSeries* series3D = SeriesAccess::series3D(*series);
    Grafon* chart = series3D ? series3D->chart() : nullptr;
    if (!chart)
        return 0;
    // Cut toward zero: 2.7 gives 2 and -0.5 gives 0, while -1.5 gives -1, which turns into a huge
    // unsigned value beyond any array.
    float index = std::trunc(chart->timeIndex());
    // Written as a negated range test so that NaN fails it too. The bounds lie just inside the
    // int64_t range, which keeps the cast below defined; what falls outside reads as an index past
    // every array.
    if (!(index > -9.2e18f && index < 9.2e18f))
        return UINT64_MAX;
    return uint64_t(int64_t(index));
}

int64_t VistraPoint::currentStateIndex() const
{
    const std::optional<States>& all = states();
    if (!all)
        return 0;
    uint64_t index = timeIndex();
    // Past the end this answers 0 where currentState() answers null: with 3 states and time index
    // 5, the index is 0 but there is no state.
    return index < all->size() ? int64_t(index) : 0;
}

std::shared_ptr<VistraPointState> VistraPoint::currentState() const
{
    const std::optional<States>& all = states();
    // A single state holds at every time index, so the index is not even read.
    if (!all)
        return m_singleState;
    // Beyond the array the core has no state to draw, so there is none to
    // report either.
    uint64_t index = timeIndex();
    if (index >= all->size())
        return nullptr;
    return (*all)[index];
}

void VistraPoint::setTooltip(std::shared_ptr<VistraTooltip> tooltip)
{
    // Clearing what was never set makes no room for it (the core point is
    // still told).
    NSmartPtr<GrafonTooltip> tooltip3D;
    // Once the block exists, a null tooltip goes through here too, so that the old one leaves the
    // chart.
    if (tooltip || m_attachments)
        tooltip3D = replaceAttachment(attachments().tooltip, std::move(tooltip), m_series);
    if (GrafonPoint* point = m_point3D.get())
        point->setTooltip(tooltip3D);
}

void VistraPoint::setLabel(std::shared_ptr<VistraTooltip> label)
{
    NSmartPtr<GrafonTooltip> label3D;
    if (label || m_attachments)
        label3D = replaceAttachment(attachments().label, std::move(label), m_series);
    if (GrafonPoint* point = m_point3D.get())
        point->setLabel(label3D);
}

void VistraPoint::setHighlightColor(std::optional<Color> color)
{
    // The colour is remembered whatever the core point answers below, so the getter returns it
    // even when the highlighter is not told.
    if (color || m_attachments)
        attachments().highlightColor = color;
    GrafonPoint* point = m_point3D.get();
    if (point && point->testControlPoint())
        point->highlighter()->setHighlightColor(VistraTypesConverter::convertColor(color));
}

float VistraPoint::highlightShift() const
{
    GrafonPoint* point = m_point3D.get();
    GrafonPointHighlighter* highlighter = point ? point->highlighter() : nullptr;
    // Read from the highlighter each time, as the shift has no mirror here; 0 without a point or
    // highlighter.
    return highlighter ? highlighter->highlightShift() : 0;
}

void VistraPoint::setHighlightShift(float shift)
{
    // A rejected shift returns before the core point is touched, so the old one stays.
    if (!internal::acceptedSetting(shift))
        return;
    GrafonPoint* point = m_point3D.get();
    if (point && point->testControlPoint())
        point->highlighter()->setHighlightShift(shift);
}

void VistraPoint::highlight(uint32_t mask, float duration, float delay)
{
    if (GrafonPoint* point = m_point3D.get())
        point->highlight(mask, duration, delay);
}

} // namespace vistra
