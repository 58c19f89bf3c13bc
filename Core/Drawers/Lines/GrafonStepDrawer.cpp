/*
 * Turns each change of value into right-angled steps and sends every vertex on through
 * appendVertex. Old and new positions are stepped together, so both ends of a transition have the
 * same number of vertices.
 */
#include "GrafonStepDrawer.h"

#include <cmath>

#include "Grafon.h"
#include "GrafonSeriesSettings.h"

N_DEFINE_CLASSNAME(GrafonStepDrawer);

namespace {

} // namespace

void GrafonStepDrawer::getSettings()
{
    NSmartPtr<GrafonStepSeriesSettings> settings = chart()->seriesSettings<GrafonStepSeriesSettings>();
    m_animationType = uint64_t(int64_t(settings->animationType));
}

// For n = 4 the offsets run from +0.0025 for series 0 to -0.00125 for series 3; the check on zero
// series guards the division.
void GrafonStepDrawer::shiftPos(float& z, uint64_t seriesIndex, uint64_t seriesCount)
{
    if (seriesCount == 0)
        return;
    const float n = float(seriesCount);
    const float i = float(seriesIndex);
    z = float(double(z) + 0.005 * double(0.5f * n - i) / double(n));
}

void GrafonStepDrawer::addBorderVertex(const GrafonVector& oldPosition, const GrafonVector& newPosition,
                                       const GrafonVector& oldColor, const GrafonVector& newColor,
                                       const GrafonVector& lastOld, const GrafonVector& lastNew, float* oldLength,
                                       float* newLength)
{
    // Lengths are summed corner by corner, along the steps: from (0, 1) to (3, 5) they grow by 3
    // and then 4, not by the direct distance 5. Without both counters the lengths are written as
    // 0.
    const bool lengths = oldLength && newLength;
    GrafonVector fromOld = lastOld;
    GrafonVector fromNew = lastNew;
    auto corner = [&](const GrafonVector& cornerOld, const GrafonVector& cornerNew) {
        if (lengths) {
            *oldLength += GrafonDistance(cornerOld, fromOld);
            *newLength += GrafonDistance(cornerNew, fromNew);
        }
        appendVertex(cornerNew, lengths ? *newLength : 0, lengths ? *oldLength : 0, cornerOld, newColor, oldColor);
        fromOld = cornerOld;
        fromNew = cornerNew;
    };
    if (!(lastOld.y == oldPosition.y && lastNew.y == newPosition.y))
        corner(GrafonVector(oldPosition.x, lastOld.y, lastOld.z, 0),
               GrafonVector(newPosition.x, lastNew.y, lastNew.z, 0));
    if (!(lastOld.z == oldPosition.z && lastNew.z == newPosition.z))
        corner(GrafonVector(oldPosition.x, oldPosition.y, lastOld.z, 0),
               GrafonVector(newPosition.x, newPosition.y, lastNew.z, 0));
    corner(oldPosition, newPosition);
}
