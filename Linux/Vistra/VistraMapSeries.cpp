/*
 * Makes map series and their settings around their core objects and passes zoom requests on to the
 * core series. A zoom turns the wrapper shapes into core shapes and hands them over with the
 * duration and delay unchanged. Nothing about the zoom is kept in the wrapper.
 */
#include "VistraMapSeries.h"

#include "GrafonHierarchySeries.h"
#include "GrafonMapShape.h"
#include "GrafonSeriesSettings.h"
#include "NMutableArray.h"
#include "VistraMirrors.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraMapSeries> VistraMapSeries::create()
{
    return std::shared_ptr<VistraMapSeries>(new VistraMapSeries());
}

VistraMapSeries::VistraMapSeries() : VistraMapSeries(GrafonMapSeries::mapSeries()) {}

VistraMapSeries::VistraMapSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

void VistraMapSeries::zoomToShape(const std::shared_ptr<VistraMapShape>& shape, float duration, float delay)
{
    // Returning here keeps a null shape from reaching the core as a zoom target.
    if (!shape)
        return;
    if (GrafonMapSeries* series = internal::core<GrafonMapSeries>(*this))
        series->zoomToShape(internal::mapShape3D(shape), duration, delay);
}

void VistraMapSeries::zoomToShapes(const std::optional<std::vector<std::shared_ptr<VistraMapShape>>>& shapes,
                                   float duration, float delay)
{
    if (!shapes)
        return;
    NSmartPtr<NMutableArray> shapes3D = NMutableArray::mutableArray();
    for (const std::shared_ptr<VistraMapShape>& shape : *shapes) {
        // An entry without a core shape is left out: a list of three with one such entry passes
        // two shapes on.
        if (NSmartPtr<GrafonMapShape> shape3D = internal::mapShape3D(shape))
            shapes3D->addObject(shape3D);
    }
    // The array may be empty here, since just an absent list returns early; the core series is
    // still called.
    if (GrafonMapSeries* series = internal::core<GrafonMapSeries>(*this))
        series->zoomToShapes(shapes3D, duration, delay);
}

std::shared_ptr<VistraMapSeriesSettings> VistraMapSeriesSettings::create()
{
    return std::shared_ptr<VistraMapSeriesSettings>(new VistraMapSeriesSettings());
}

VistraMapSeriesSettings::VistraMapSeriesSettings()
    : VistraMapSeriesSettings(GrafonMapSeriesSettings::mapSeriesSettings())
{
}

VistraMapSeriesSettings::VistraMapSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

} // namespace vistra
