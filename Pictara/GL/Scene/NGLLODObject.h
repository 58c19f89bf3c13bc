// A poly object that draws one of several models, its levels of detail
// (key 13, set only), chosen by the size the object covers on screen; see
// NGLShadedObject.h for the family. Each level carries the smallest
// projected size, in pixels, at which it is used (NGLModel's
// lodThreshold); the most detailed level comes first.
#pragma once

#include <cstdint>

#include "NGLPolyObject.h"

N_DECLARE_CLASSNAME(NGLLODObject);

enum : int32_t {
    NGLLODObjectLevelsPropKey = 13,
};

class NGLLODObject : public NInherits<NGLLODObject, NGLPolyObject, NGLLODObject_className> {
public:
    ~NGLLODObject() override;

    bool setValueForProp(NObject* value, int key) override;

    // Any thread: posts the levels, then the first level as the model (null
    // when it is not a model).
    void setLevels(NArray* levels);
    virtual void setLevelsNonatomic(NArray* levels);
    NArray* levelsNonatomic() const { return m_levels; }

    // Render side, during prepare: measures the longer projected diagonal of
    // the bounding box (projection x parent transform x local transform,
    // against the size of the info's bounds) and makes the matching level
    // the model, linked, without touching the bounding box. Level k is
    // chosen while threshold(k) <= size < threshold(k - 1); the last level
    // also for every smaller size, the first for every larger one.
    void selectLevel(NGLPrepareInfo* info);

private:
    NSmartPtr<NArray> m_levels;
};
