/*
 * Creates empty contours whose point storage is reserved up front, so adding the expected number
 * of points does not reallocate.
 */
#include "GrafonMapContour.h"

N_DEFINE_CLASSNAME(GrafonMapContour);

NSmartPtr<GrafonMapContour> GrafonMapContour::contourWithPointsCount(uint64_t count)
{
    NSmartPtr<GrafonMapContour> contour = NNew<GrafonMapContour>();
    contour->m_points.reserve(count);
    return contour;
}

GrafonMapContour::~GrafonMapContour() = default;
