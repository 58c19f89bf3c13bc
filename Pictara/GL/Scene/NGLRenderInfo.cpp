/*
 * Builds the records that carry the state of a render or prepare pass. For each record type one
 * factory fills a new record from its arguments, and the other copies a record through the first
 * and then adds userInfo, which is not among the arguments. A new field has to go through both, or
 * copies will hold its initial value.
 */
#include "NGLRenderInfo.h"

N_DEFINE_CLASSNAME(NGLRenderInfo);
N_DEFINE_CLASSNAME(NGLPrepareInfo);

NSmartPtr<NGLRenderInfo> NGLRenderInfo::renderInfo(bool picking, const NRect& viewport, const NRect& bounds,
                                                   float sampleScale, const NTransform& viewTransform)
{
    NSmartPtr<NGLRenderInfo> info = NNew<NGLRenderInfo>();
    info->picking = picking;
    info->viewport = viewport;
    info->bounds = bounds;
    info->sampleScale = sampleScale;
    info->viewTransform = viewTransform;
    return info;
}

NSmartPtr<NGLRenderInfo> NGLRenderInfo::renderInfo(NGLRenderInfo* other)
{
    NSmartPtr<NGLRenderInfo> info =
        renderInfo(other->picking, other->viewport, other->bounds, other->sampleScale, other->viewTransform);
    info->userInfo = other->userInfo;
    return info;
}

NSmartPtr<NGLPrepareInfo> NGLPrepareInfo::prepareInfo(const NTransform& parentTransform, const NTransform& projection,
                                                      const NTransform& viewTransform, const NRect& viewport,
                                                      const NRect& bounds, float frameDelta, bool needsRedraw,
                                                      bool picking, float sampleScale, const NPoint& originOffset)
{
    // The inherited fields are set here one by one, because the base factory would create an
    // NGLRenderInfo instead of an NGLPrepareInfo.
    NSmartPtr<NGLPrepareInfo> info = NNew<NGLPrepareInfo>();
    info->parentTransform = parentTransform;
    info->projection = projection;
    info->viewTransform = viewTransform;
    info->viewport = viewport;
    info->bounds = bounds;
    info->frameDelta = frameDelta;
    info->needsRedraw = needsRedraw;
    info->picking = picking;
    info->sampleScale = sampleScale;
    info->originOffset = originOffset;
    return info;
}

// The source must not be null. needsRedraw is copied as it stands now: raising it later in the
// copy leaves the source unchanged, so whoever makes the copy has to carry the answer back.
NSmartPtr<NGLPrepareInfo> NGLPrepareInfo::prepareInfo(NGLPrepareInfo* other)
{
    NSmartPtr<NGLPrepareInfo> info =
        prepareInfo(other->parentTransform, other->projection, other->viewTransform, other->viewport, other->bounds,
                    other->frameDelta, other->needsRedraw, other->picking, other->sampleScale, other->originOffset);
    info->userInfo = other->userInfo;
    return info;
}
