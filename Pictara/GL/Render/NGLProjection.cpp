/*
 * Turns the position of a 3D scene object into viewport pixels during the prepare pass and moves a
 * 2D object to that point. The origin computes the point and performs `projected`; the connected
 * projection rewrites its own transform and visibility. Connecting and owning are separate steps:
 * setOrigin disconnects and swaps, setRenderManager connects.
 */
#include "NGLProjection.h"

#include <cmath>

#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NGLProjectionOrigin);
N_DEFINE_CLASSNAME(NGLProjection);

namespace {
// How far outside the frame a point may fall and still count as inside.
constexpr double kFrameSlack = 0.0001;
} // namespace

float NGLProjectionPixel(float v, bool round) { return round ? std::round(v) : v; }

NTransform NGLProjectionOrigin::prepare(NGLPrepareInfo* info)
{
    NTransform world = NGLSceneObject::prepare(info);
    if (info->picking || projected.isEmpty())
        return world;
    const NRect& viewport = info->viewport;
    const NRect& bounds = info->bounds;
    NVector v(0.0f, 0.0f, 0.0f, 1.0f);
    (info->projection * world).project(v, viewport.size);
    // The viewport's offset is added here because the projection was given only its size: (30, 40)
    // in a viewport at (100, 50) becomes (130, 90).
    v.x = static_cast<float>(static_cast<double>(v.x) + viewport.origin.x);
    v.y = static_cast<float>(static_cast<double>(v.y) + viewport.origin.y);
    if (m_onlyInsideFrame) {
        // With bounds from 0 to 100, 100.00005 still passes and 100.001 does not.
        bool insideX = bounds.origin.x - kFrameSlack <= v.x && v.x <= bounds.origin.x + bounds.size.width + kFrameSlack;
        bool insideY =
            bounds.origin.y - kFrameSlack <= v.y && v.y <= bounds.origin.y + bounds.size.height + kFrameSlack;
        if (!insideX || !insideY)
            return world;
    }
    projected.perform(NSmartPtr<NGLProjectionOrigin>(this), v);
    return world;
}

NGLProjection::NGLProjection() { m_visible = false; }

NGLProjection::~NGLProjection() { stopListeningTo(m_origin); }

void NGLProjection::setRenderManager(NGLRenderManager* renderManager)
{
    NGLSceneObject::setRenderManager(renderManager);
    if (!renderManager)
        return;
    createOrigin();
    // Uses m_origin, not createOrigin's result, so the origin an override handed to setOrigin is
    // the one connected.
    listenTo(m_origin);
}

NSmartPtr<NGLProjectionOrigin> NGLProjection::createOrigin()
{
    NSmartPtr<NGLProjectionOrigin> origin;
    if (m_renderManager)
        origin = m_renderManager->createGLObject<NGLProjectionOrigin>();
    setOrigin(origin);
    return origin;
}

void NGLProjection::setOrigin(NSmartPtr<NGLProjectionOrigin> origin)
{
    // The steps below disconnect without reconnecting, so setting the same origin again would
    // silence it.
    if (origin.get() == m_origin.get())
        return;
    // An origin the projection let go may live on in the 3D scene: its
    // reports must not reach this projection any more.
    stopListeningTo(m_origin);
    m_origin = origin;
}

NTransform NGLProjection::prepare(NGLPrepareInfo* info)
{
    setVisibleNonatomic(false);
    return NGLSceneObject::prepare(info);
}

void NGLProjection::projectToPoint(NSmartPtr<NGLProjectionOrigin>, const NVector& v)
{
    if (!hasSubObjectsNonatomic())
        return;
    // The whole transform is replaced, so an earlier scale or rotation does not survive a report.
    // With mask 1, (10.5, 20.5) is placed at (11, 20.5).
    m_transform = NTransform::makeTranslation(placedX(v.x), placedY(v.y), 0.0f);
    setVisibleNonatomic(true);
}

void NGLProjection::listenTo(NGLProjectionOrigin* origin)
{
    if (origin)
        origin->projected.connect(this, &NGLProjection::projectToPoint);
}

void NGLProjection::stopListeningTo(NGLProjectionOrigin* origin)
{
    if (origin)
        origin->projected.disconnect(this);
}
