// A projection that follows a position and a direction of the 3D scene.
//
// It owns three origins, tagged 0 (the projection's own origin), 1 and 2.
// It places itself at the screen point of origin 0 and turns about the
// screen's Z axis so that its x axis follows the screen direction from
// origin 1 to origin 2: with origins 1 and 2 at (10, 10) and (20, 10) the
// rotation is 0, at (10, 10) and (10, 20) it is -pi/2, at (10, 20) and
// (10, 10) it is +pi/2 (NTransform::makeRotationZ's angle). Point 0 is
// rounded as the rounding mask says.
//
// The projection moves only in a frame in which all three origins have
// reported; until then it keeps the transform it had. Reports after the
// third in the same frame only update the stored points. The owner places
// the second and third origins in the 3D scene; they are not sub-objects.
#pragma once

#include "NGLProjection.h"

N_DECLARE_CLASSNAME(NGLDirectedProjection);

class NGLDirectedProjection : public NInherits<NGLDirectedProjection, NGLProjection, NGLDirectedProjection_className> {
public:
    NGLDirectedProjection() = default;
    ~NGLDirectedProjection() override;

    // The base's (which makes origin 0), then origins 1 and 2, each
    // reporting to projectToPoint.
    void setRenderManager(NGLRenderManager* renderManager) override;
    NGLProjectionOrigin* secondOrigin() const { return m_secondOrigin; }
    NGLProjectionOrigin* thirdOrigin() const { return m_thirdOrigin; }

    // Stores the report's x and y as the point of the origin's tag (a tag
    // other than 0, 1 and 2 is an assertion failure) and places the
    // projection at the third report of the frame.
    void projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& v) override;
    // Starts a frame (no origin has reported yet), then the base's prepare.
    NTransform prepare(NGLPrepareInfo* info) override;

    // The latest screen position reported by the origin of the tag (0 to 2).
    const NVector& pointNonatomic(uint32_t tag) const { return m_points[tag]; }
    uint32_t receivedCountNonatomic() const { return m_receivedCount; }

private:
    NSmartPtr<NGLProjectionOrigin> makeOrigin(uint32_t tag);

    NSmartPtr<NGLProjectionOrigin> m_secondOrigin;
    NSmartPtr<NGLProjectionOrigin> m_thirdOrigin;
    uint32_t m_receivedCount = 0;
    NVector m_points[3];
};
