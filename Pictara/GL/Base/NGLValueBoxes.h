// Boxes of the engine's plain property values that are never animated:
// margins and integer sizes and rectangles. Like every property value a
// box is immutable: a new value means a new box. The animated values
// (transforms, boxes, vectors, rectangles, points, sizes, float arrays)
// live in NGLInterpolatableValues.h.
#pragma once

#include "NGLTypes.h"
#include "NGeometry.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLMarginValue);
N_DECLARE_CLASSNAME(NGLNIntSizeValue);
N_DECLARE_CLASSNAME(NGLNIntRectValue);

class NGLMarginValue : public NInherits<NGLMarginValue, NObject, NGLMarginValue_className> {
public:
    explicit NGLMarginValue(const NGLMargin& margin) : m_value(margin) {}
    static NSmartPtr<NGLMarginValue> marginValue(const NGLMargin& margin);
    const NGLMargin& value() const { return m_value; }

private:
    const NGLMargin m_value;
};

class NGLNIntSizeValue : public NInherits<NGLNIntSizeValue, NObject, NGLNIntSizeValue_className> {
public:
    explicit NGLNIntSizeValue(const NIntSize& size) : m_value(size) {}
    static NSmartPtr<NGLNIntSizeValue> intSizeValue(const NIntSize& size);
    const NIntSize& value() const { return m_value; }

private:
    const NIntSize m_value;
};

class NGLNIntRectValue : public NInherits<NGLNIntRectValue, NObject, NGLNIntRectValue_className> {
public:
    explicit NGLNIntRectValue(const NIntRect& rect) : m_value(rect) {}
    static NSmartPtr<NGLNIntRectValue> intRectValue(const NIntRect& rect);
    const NIntRect& value() const { return m_value; }

private:
    const NIntRect m_value;
};
