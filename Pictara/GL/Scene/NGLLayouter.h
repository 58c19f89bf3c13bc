// What a scene object asks of the layouter it may be given: placing its
// sub-objects, and the content size that follows from them. The concrete
// layouters (queue, stack) come with the controls.
#pragma once

#include "NGLTypes.h"
#include "NInherits.h"

class NGLSceneObject;

N_DECLARE_CLASSNAME(NGLLayouter);

class NGLLayouter : public NInherits<NGLLayouter, NObject, NGLLayouter_className> {
public:
    // Main thread: places the children of the object.
    virtual void layoutSubObjectsOfObject(NGLSceneObject* object) = 0;
    virtual NGLContentSize calculateContentSizeForObject(NGLSceneObject* object) = 0;
};
