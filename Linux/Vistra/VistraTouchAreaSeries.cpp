/*
 * Wraps the core touch-area series, its settings and its rectangular points. Default constructors
 * obtain a core object from its factory and pass it to a protected constructor that attaches it.
 * Later calls look that object up by class and skip the core step when it is not found.
 */
#include "VistraTouchAreaSeries.h"

#include "GrafonHierarchySeries.h"
#include "GrafonSeriesSettings.h"
#include "NWBrush.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraTouchAreaSeries> VistraTouchAreaSeries::create()
{
    // The constructor is protected, which std::make_shared cannot reach, so the object is made
    // with plain new.
    return std::shared_ptr<VistraTouchAreaSeries>(new VistraTouchAreaSeries());
}

VistraTouchAreaSeries::VistraTouchAreaSeries() : VistraTouchAreaSeries(GrafonTouchAreaSeries::touchAreaSeries()) {}

VistraTouchAreaSeries::VistraTouchAreaSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

std::shared_ptr<VistraTouchAreaSeriesSettings> VistraTouchAreaSeriesSettings::create()
{
    return std::shared_ptr<VistraTouchAreaSeriesSettings>(new VistraTouchAreaSeriesSettings());
}

VistraTouchAreaSeriesSettings::VistraTouchAreaSeriesSettings()
    : VistraTouchAreaSeriesSettings(GrafonTouchAreaSeriesSettings::touchAreaSeriesSettings())
{
}

VistraTouchAreaSeriesSettings::VistraTouchAreaSeriesSettings(GrafonSeriesSettings* core3D)
{
    assignSeriesSettings3D(core3D);
}

void VistraTouchAreaSeriesSettings::setBackground(std::shared_ptr<VistraBrush> background)
{
    // The mirror is set even when no core settings object is found, so background() still returns
    // this brush.
    m_background = std::move(background);
    if (GrafonTouchAreaSeriesSettings* settings = internal::core<GrafonTouchAreaSeriesSettings>(*this))
        settings->setBackground(internal::brush3D(m_background));
}

// Supplies the getter and the setter declared in the header; the type given here must match
// theirs.
VISTRA_SCALAR_PROPERTY(VistraTouchAreaSeriesSettings, bool, areasDebugMode, setAreasDebugMode,
                       TouchAreaSettingsAreasDebugMode)

VistraTouchArea::VistraTouchArea() = default;

std::shared_ptr<VistraTouchArea> VistraTouchArea::create(Rect2D area, const std::shared_ptr<VistraSeries>& series)
{
    std::shared_ptr<VistraTouchArea> point(new VistraTouchArea());
    NRect rect{NPoint{area.origin.x, area.origin.y}, NSize{area.size.width, area.size.height}};
    // The core point is attached before setSeries, so it is already there when the series is
    // linked. The rectangle's four numbers are passed on unchanged.
    point->attachPoint3D(GrafonTouchArea::touchArea(rect));
    point->setSeries(series);
    return point;
}

Rect2D VistraTouchArea::area() const
{
    GrafonTouchArea* area = NQueryClass<GrafonTouchArea>(PointAccess::point3D(*this));
    // Without a core touch area the answer is an empty rectangle, which a caller cannot tell from
    // a real empty one.
    if (!area)
        return Rect2D{};
    const NRect& rect = area->area();
    // The numbers are copied out, so a later setArea does not alter a rectangle already returned.
    return Rect2D{Point2D{rect.origin.x, rect.origin.y}, Size2D{rect.size.width, rect.size.height}};
}

void VistraTouchArea::setArea(Rect2D area)
{
    // The new rectangle is dropped without notice if the core point is not a touch area.
    if (GrafonTouchArea* touchArea = NQueryClass<GrafonTouchArea>(PointAccess::point3D(*this)))
        touchArea->setArea(NRect{NPoint{area.origin.x, area.origin.y}, NSize{area.size.width, area.size.height}});
}

} // namespace vistra
