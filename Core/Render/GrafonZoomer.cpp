/*
 * Multiplies the frame's 2D zoom onto a scene object's world transform, and finds or makes the
 * crosshair and planes holders at the ends of a zoomer list. The content size travels as a
 * property: the setter posts it to the render manager, setValueForProp stores it in the member,
 * and prepare reads that member when it composes the zoom. Both holder lookups share one template
 * and differ only in the class and the factory they pass to it.
 */
#include "GrafonZoomer.h"

#include "NDebug.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(GrafonZoomer);
N_DEFINE_CLASSNAME(GrafonCrosshairZoomer);
N_DEFINE_CLASSNAME(GrafonPlanesZoomer);

namespace {

// The holder rule shared by the crosshair and planes zoomers: reuse the
// end of the list the placement names when it holds a zoomer of the kind
// with that placement, else put a new one there.
template <class Holder>
NSmartPtr<Holder> holderAtEnd(NMutableArray* zoomers, bool placement,
                              NSmartPtr<Holder> (*make)(NGLRenderManager*, bool), NGLRenderManager* renderManager)
{
    NParameterAssert(zoomers != nullptr);
    const uint64_t count = zoomers->count();
    if (count > 0) {
        // Only the one end is examined, so a matching zoomer elsewhere in the list is not reused.
        NObject* end = zoomers->objectAtIndexNR(placement ? count - 1 : 0);
        Holder* found = NQueryClass<Holder>(end);
        // The placement test matters when the list has a single entry, which is both first and
        // last. If that entry was placed first and a last one is wanted, the kind matches but the
        // placement doesn't, and a second zoomer is appended.
        if (found && found->placement() == placement)
            return NSmartPtr<Holder>(found);
    }
    NSmartPtr<Holder> made = make(renderManager, placement);
    // In an empty list both ends coincide, so appending serves either placement.
    if (placement || count == 0)
        zoomers->addObject(made);
    else
        zoomers->insertObjectAtIndex(made, 0);
    return made;
}

} // namespace

GrafonZoomer::GrafonZoomer() = default;

GrafonZoomer::~GrafonZoomer() = default;

bool GrafonZoomer::setValueForProp(NObject* value, int key)
{
    if (key != GrafonZoomerZoomingContentSizePropKey)
        return NGLSceneObject::setValueForProp(value, key);
    NGLNSizeValue* size = NQueryClass<NGLNSizeValue>(value);
    // Null or a value of another class is still accepted as handled and gives (0, 0), which makes
    // the zoom's pivot land on the origin.
    m_zoomingContentSize = size ? size->value() : NSize{0, 0};
    return true;
}

NSmartPtr<NObject> GrafonZoomer::getValueForProp(int key) const
{
    if (key != GrafonZoomerZoomingContentSizePropKey)
        return NGLSceneObject::getValueForProp(key);
    return NNew<NGLNSizeValue>(m_zoomingContentSize);
}

NTransform GrafonZoomer::prepare(NGLPrepareInfo* info)
{
    // The base call comes first because the zoom is multiplied onto the world transform it leaves
    // behind.
    NGLSceneObject::prepare(info);
    // The zoom goes into the member itself, not into a copy, so later readers of the world
    // transform see the zoomed one too.
    if (GrafonZoomInfo* zoom = NQueryClass<GrafonZoomInfo>(info->userInfo.get()))
        applyTransform(m_worldTransform, m_direction, zoom->pivot, zoom->zoom, m_zoomingContentSize);
    return m_worldTransform;
}

bool GrafonZoomer::hitWithTouch(NGLTouch*) const { return true; }

bool GrafonZoomer::hitWithMouseEvent(NGLMouseEvent*) const { return true; }

bool GrafonZoomer::hitWithHiLevelEvent(NGLHiLevelEvent*) const { return true; }

void GrafonZoomer::applyTransform(NTransform& transform, GrafonZoomDirection direction, const NPoint& pivot,
                                  const NPoint& zoom, const NSize& size)
{
    // The last transform multiplied on is the first to act on a point: subtract the pivot, scale,
    // then add the half size. With width 1, pivot 0.25 and zoom 2, x = 0.25 maps to 0.5 and x =
    // 0.5 maps to 1.0.
    const float halfWidth = float(0.5 * size.width);
    const float halfHeight = float(0.5 * size.height);
    switch (direction) {
    case GrafonZoomDirectionBoth: {
        // Factors 2 and 3 scale both axes by 2.5, so the content keeps its proportions.
        const float common = float((zoom.x + zoom.y) / 2);
        transform.translate(halfWidth, halfHeight, 0);
        transform.scale(common, common, 1);
        transform.translate(float(-pivot.x), float(-pivot.y), 0);
        break;
    }
    case GrafonZoomDirectionHorizontal:
        transform.translate(halfWidth, 0, 0);
        transform.scale(float(zoom.x), 1, 1);
        transform.translate(float(-pivot.x), 0, 0);
        break;
    case GrafonZoomDirectionVertical:
        transform.translate(0, halfHeight, 0);
        transform.scale(1, float(zoom.y), 1);
        transform.translate(0, float(-pivot.y), 0);
        break;
    case GrafonZoomDirectionIndependent:
        transform.translate(halfWidth, halfHeight, 0);
        transform.scale(float(zoom.x), float(zoom.y), 1);
        transform.translate(float(-pivot.x), float(-pivot.y), 0);
        break;
    default:
        break;
    }
}

void GrafonZoomer::setZoomingContentSize(const NSize& size)
{
    // The member is not written here, so zoomingContentSizeNonatomic can still return the previous
    // size after this call.
    m_renderManager->addToTransaction(this, NNew<NGLNSizeValue>(size), GrafonZoomerZoomingContentSizePropKey);
}

NSize GrafonZoomer::zoomingContentSize() const
{
    return requiredValue<NGLNSizeValue>(GrafonZoomerZoomingContentSizePropKey)->value();
}

NSmartPtr<GrafonCrosshairZoomer> GrafonCrosshairZoomer::crosshairZoomer(NGLRenderManager* renderManager, bool placement)
{
    NSmartPtr<GrafonCrosshairZoomer> zoomer = renderManager->createDefaultGLObject<GrafonCrosshairZoomer>();
    // The factory call takes no placement, so it is set afterwards; holderAtEnd compares it on
    // later lookups.
    zoomer->m_placement = placement;
    return zoomer;
}

NSmartPtr<GrafonPlanesZoomer> GrafonPlanesZoomer::planesZoomer(NGLRenderManager* renderManager, bool placement)
{
    NSmartPtr<GrafonPlanesZoomer> zoomer = renderManager->createDefaultGLObject<GrafonPlanesZoomer>();
    zoomer->m_placement = placement;
    return zoomer;
}

NSmartPtr<GrafonCrosshairZoomer> GrafonCrosshairZoomer::holder(NGLRenderManager* renderManager, NMutableArray* zoomers,
                                                               bool placement)
{
    return holderAtEnd<GrafonCrosshairZoomer>(zoomers, placement, &GrafonCrosshairZoomer::crosshairZoomer,
                                              renderManager);
}

NSmartPtr<GrafonPlanesZoomer> GrafonPlanesZoomer::holder(NGLRenderManager* renderManager, NMutableArray* zoomers,
                                                         bool placement)
{
    return holderAtEnd<GrafonPlanesZoomer>(zoomers, placement, &GrafonPlanesZoomer::planesZoomer, renderManager);
}
