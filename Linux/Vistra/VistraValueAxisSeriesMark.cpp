/*
 * Builds a series mark around a core series mark of its own and hands the series binding and the
 * overlap switch on to it.
 */
#include "VistraValueAxisSeriesMark.h"

#include "VistraAccess.h"

namespace vistra {

std::shared_ptr<VistraValueAxisSeriesMark> VistraValueAxisSeriesMark::seriesMark()
{
    return std::make_shared<VistraValueAxisSeriesMark>();
}

VistraValueAxisSeriesMark::VistraValueAxisSeriesMark() : VistraValueAxisMark(NoCoreObject{})
{
    // The base was built with NoCoreObject, so this call supplies the core mark it still lacks.
    createMarkInternals(GrafonValueAxisSeriesMark::valueAxisSeriesMark().get());
}

VistraValueAxisSeriesMark::~VistraValueAxisSeriesMark() = default;

void VistraValueAxisSeriesMark::setSeries(std::shared_ptr<VistraSeries> series)
{
    m_series = std::move(series);
    // Reads m_series, since the move above left the parameter empty.
    ValueAxisSeriesMarkAccess::mark3D(*this)->setSeries(m_series ? SeriesAccess::series3D(*m_series) : nullptr);
}

bool VistraValueAxisSeriesMark::preventOverlapping() const
{
    return ValueAxisSeriesMarkAccess::mark3D(*this)->preventOverlapping();
}

void VistraValueAxisSeriesMark::setPreventOverlapping(bool prevent)
{
    ValueAxisSeriesMarkAccess::mark3D(*this)->setPreventOverlapping(prevent);
}

} // namespace vistra
