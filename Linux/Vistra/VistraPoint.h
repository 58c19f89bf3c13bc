// One data item of a series: a series joined with either one state (data
// that does not change over time) or an array of states, one per time
// index of the chart's time axis (data that changes over time).
//
// A point wraps one core point, made when the point is made; a state's
// values reach the core through the shared core state. In a states array
// a null element leaves the point without a state at that time index.
// The array is read once, when the point is made: replacing elements of
// the given vector later changes nothing in the core.
//
// currentState is the state the chart draws now: the single state, or the
// state at the chart's time index truncated toward zero (0 while the
// series is in no chart); none when the array is shorter than that index,
// since the core has no state to draw there. currentStateIndex answers the
// index, or 0 when it lies outside the array.
//
// tooltip and label are placed at the point by the series' drawer; the
// highlight colour and shift go to the core point's highlighter, which the
// core makes on first need. The series link is weak: a point that outlives
// its series has none. Used on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class GrafonPoint;

namespace vistra {

class Vistra;
class VistraPointState;
struct PointAccess;
class VistraSeries;
class VistraTooltip;

class VISTRA_EXPORT VistraPoint : public std::enable_shared_from_this<VistraPoint> {
public:
    typedef std::vector<std::shared_ptr<VistraPointState>> States;

    // A point with one empty state and no series.
    static std::shared_ptr<VistraPoint> create();
    // A point with one state (none for null).
    static std::shared_ptr<VistraPoint> create(std::shared_ptr<VistraPointState> state,
                                               const std::shared_ptr<VistraSeries>& series);
    // A point with a state per time index (none for nullopt).
    static std::shared_ptr<VistraPoint> create(std::optional<States> states,
                                               const std::shared_ptr<VistraSeries>& series);
    virtual ~VistraPoint();
    VistraPoint(const VistraPoint&) = delete;
    VistraPoint& operator=(const VistraPoint&) = delete;

    std::shared_ptr<VistraSeries> series() const { return m_series.lock(); }
    // Also gives the tooltip and label the series' chart.
    void setSeries(const std::shared_ptr<VistraSeries>& series);

    // nullopt for a single-state point. Once a point has had an array, the
    // reference goes on naming its states (nullopt or a new array); one
    // taken while it never had one names nullopt for good.
    const std::optional<States>& states() const;
    std::shared_ptr<VistraPointState> singleState() const { return m_singleState; }
    int64_t currentStateIndex() const;
    std::shared_ptr<VistraPointState> currentState() const;

    std::shared_ptr<VistraTooltip> tooltip() const;
    void setTooltip(std::shared_ptr<VistraTooltip> tooltip);
    std::shared_ptr<VistraTooltip> label() const;
    void setLabel(std::shared_ptr<VistraTooltip> label);

    std::optional<Color> highlightColor() const;
    void setHighlightColor(std::optional<Color> color);
    // 0 until the core point has a highlighter.
    float highlightShift() const;
    void setHighlightShift(float shift);
    // Bit 0 of the mask animates the colour, bit 1 the shift; nothing
    // happens while the series has no drawer.
    void highlight(uint32_t mask, float duration, float delay);

    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }

    // Gives the point's tooltip and label the chart (null: none).
    virtual void setChartOfAttachments(const std::shared_ptr<Vistra>& chart);

    // Replaces the core point and wraps its states anew: one state gives a
    // single-state point, any other number an array (placeholders null).
    void setPoint3DWrappingStates(GrafonPoint* point3D);

protected:
    VistraPoint();
    // Replaces the core point.
    void attachPoint3D(GrafonPoint* point);

private:
    // What few points carry: their tooltip, label and highlight colour,
    // made on the first setter, so that a point without them (most points
    // of a long series) holds one pointer for them.
    struct Attachments;

    // The index the chart's time index gives, before the range test.
    uint64_t timeIndex() const;
    void wrapStatesOf(GrafonPoint* point3D);
    Attachments& attachments();
    void setStates(std::optional<States> states);

    friend struct PointAccess;
    CompactCoreRef<GrafonPoint> m_point3D;
    std::weak_ptr<VistraSeries> m_series;
    // Null for a single-state point: most points have one state, and the
    // array's room would weigh on every point of a long series.
    std::unique_ptr<std::optional<States>> m_states;
    std::shared_ptr<VistraPointState> m_singleState;
    std::unique_ptr<Attachments> m_attachments;
    int64_t m_tag = 0;
};

} // namespace vistra
