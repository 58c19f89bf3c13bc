/*
 * Places a projection from three points reported during a frame. prepare zeroes the report count,
 * projectToPoint files each point under its origin's tag, and the third report builds the
 * transform. setRenderManager has to come first with a non-null manager, since makeOrigin creates
 * the two extra origins through it.
 */
#include "NGLDirectedProjection.h"

#include "NDebug.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NGLDirectedProjection);

NGLDirectedProjection::~NGLDirectedProjection()
{
    stopListeningTo(m_secondOrigin);
    stopListeningTo(m_thirdOrigin);
}

void NGLDirectedProjection::setRenderManager(NGLRenderManager* renderManager)
{
    NGLProjection::setRenderManager(renderManager);
    if (!renderManager)
        return;
    if (origin())
        origin()->setTag(0);
    // A second call replaces both origins, so the projection first stops listening to the old
    // ones, which carry the same tags.
    stopListeningTo(m_secondOrigin);
    stopListeningTo(m_thirdOrigin);
    m_secondOrigin = makeOrigin(1);
    m_thirdOrigin = makeOrigin(2);
}

NSmartPtr<NGLProjectionOrigin> NGLDirectedProjection::makeOrigin(uint32_t tag)
{
    NSmartPtr<NGLProjectionOrigin> made = m_renderManager->createGLObject<NGLProjectionOrigin>();
    made->setTag(tag);
    listenTo(made);
    return made;
}

NTransform NGLDirectedProjection::prepare(NGLPrepareInfo* info)
{
    m_receivedCount = 0;
    return NGLProjection::prepare(info);
}

void NGLDirectedProjection::projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& v)
{
    // Without sub-objects a report is dropped before it is counted or stored.
    if (!hasSubObjectsNonatomic())
        return;
    uint32_t tag = origin->tag();
    NAssert(tag <= 2, "NGLDirectedProjection: unexpected tag of projection's origin");
    ++m_receivedCount;
    m_points[tag].x = v.x;
    m_points[tag].y = v.y;
    if (m_receivedCount != 3)
        return;
    const NVector xAxis(1.0f, 0.0f, 0.0f, 1.0f);
    NVector direction = m_points[2] - m_points[1];
    // The sign is settled separately below: for a direction of (0, 10) the cross product's z is
    // -10, so pi/2 becomes -pi/2.
    float angle = direction.angleToVector(xAxis);
    // The cross product's z is -direction.y: positive when the direction
    // points down the screen.
    if (!(direction.cross(xAxis).z > 0.0f))
        angle = -angle;
    NTransform placed = NTransform::makeRotationZ(angle);
    // Elements 12 and 13 are the translation, so the projection turns about point 0 and not about
    // the screen's origin.
    placed.m[12] = placedX(m_points[0].x);
    placed.m[13] = placedY(m_points[0].y);
    m_transform = placed;
    setVisibleNonatomic(true);
}
