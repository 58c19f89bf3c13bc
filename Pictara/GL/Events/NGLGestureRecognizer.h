// Gesture recognizers as scene objects keep them: a priority that orders
// an object's recognizers (higher first) and the object the recognizer is
// attached to, a raw pointer that the object sets when it takes the
// recognizer and clears when it lets it go. Recognition itself belongs to
// the concrete recognizers.
#pragma once

#include <cstdint>

#include "NInherits.h"

class NGLSceneObject;

N_DECLARE_CLASSNAME(NGLGestureRecognizer);
N_DECLARE_CLASSNAME(NGLMultiTouchRecognizer);

class NGLGestureRecognizer : public NInherits<NGLGestureRecognizer, NObject, NGLGestureRecognizer_className> {
public:
    virtual int32_t priority() const { return m_priority; }
    void setPriority(int32_t priority) { m_priority = priority; }

    NGLSceneObject* targetObject() const { return m_targetObject; }
    void setTargetObject(NGLSceneObject* object) { m_targetObject = object; }

private:
    int32_t m_priority = 0;
    NGLSceneObject* m_targetObject = nullptr; // not owned
};

class NGLMultiTouchRecognizer
    : public NInherits<NGLMultiTouchRecognizer, NGLGestureRecognizer, NGLMultiTouchRecognizer_className> {};
