// The property values that animations interpolate, and their interface.
//
// A property animation runs from a start value to an end value of the same
// class. Numbers and colours are interpolated by the transaction entry
// itself; the engine's geometric values implement MGLInterpolatable, which
// answers both directions: the value at a progress (interpolateTo) and,
// for an animation that starts wherever the property is now, the time into
// the animation at which the curve passes through a value (getElapsed).
//
// Every value is immutable once it has been handed out (a float array is
// filled by its maker first), so values may be shared between threads.
#pragma once

#include "NGLTypes.h"
#include "NGeometry.h"
#include "NInherits.h"
#include "NInterpolator.h"
#include "NTRawArray.h"
#include "NTransform.h"
#include "NVector.h"

N_DECLARE_CLASSNAME(MGLInterpolatable);
N_DECLARE_CLASSNAME(NGLTransformValue);
N_DECLARE_CLASSNAME(NGLBBoxValue);
N_DECLARE_CLASSNAME(NGLVectorValue);
N_DECLARE_CLASSNAME(NGLRectValue);
N_DECLARE_CLASSNAME(NGLNPointValue);
N_DECLARE_CLASSNAME(NGLNSizeValue);
N_DECLARE_CLASSNAME(NGLFloatArrayValue);

class MGLInterpolatable : public NMixin<MGLInterpolatable, MGLInterpolatable_className> {
public:
    // A new value of this class between this value (t = 0) and `to`
    // (t = 1), each element through the interpolator. `to` must be of this
    // class; anything else gives `to` back.
    virtual NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) = 0;
    // Called on the current value: the seconds into an animation from
    // `from` to `to` lasting `duration` at which the curve shows this value;
    // the largest over the elements. 0 when `from` or `to` is of another
    // class.
    virtual float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) = 0;
};

class NGLTransformValue
    : public NInheritsImplements1<NGLTransformValue, NObject, MGLInterpolatable, NGLTransformValue_className> {
public:
    explicit NGLTransformValue(const NTransform& value) : m_value(value) {}
    static NSmartPtr<NGLTransformValue> transformValue(const NTransform& value);
    const NTransform& value() const { return m_value; }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    const NTransform m_value;
};

class NGLBBoxValue : public NInheritsImplements1<NGLBBoxValue, NObject, MGLInterpolatable, NGLBBoxValue_className> {
public:
    explicit NGLBBoxValue(const NGLBoundingBox& value) : m_value(value) {}
    static NSmartPtr<NGLBBoxValue> bBoxValue(const NGLBoundingBox& value);
    const NGLBoundingBox& value() const { return m_value; }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    const NGLBoundingBox m_value;
};

// Interpolates x, y and z; an interpolated vector has w = 1.
class NGLVectorValue
    : public NInheritsImplements1<NGLVectorValue, NObject, MGLInterpolatable, NGLVectorValue_className> {
public:
    explicit NGLVectorValue(const NVector& value) : m_value(value) {}
    static NSmartPtr<NGLVectorValue> vectorValue(const NVector& value);
    const NVector& value() const { return m_value; }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    const NVector m_value;
};

// Rectangles, points and sizes are interpolated in single precision.
class NGLRectValue : public NInheritsImplements1<NGLRectValue, NObject, MGLInterpolatable, NGLRectValue_className> {
public:
    explicit NGLRectValue(const NRect& value) : m_value(value) {}
    static NSmartPtr<NGLRectValue> rectValue(const NRect& value);
    const NRect& value() const { return m_value; }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    const NRect m_value;
};

class NGLNPointValue
    : public NInheritsImplements1<NGLNPointValue, NObject, MGLInterpolatable, NGLNPointValue_className> {
public:
    explicit NGLNPointValue(const NPoint& value) : m_value(value) {}
    const NPoint& value() const { return m_value; }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    const NPoint m_value;
};

class NGLNSizeValue : public NInheritsImplements1<NGLNSizeValue, NObject, MGLInterpolatable, NGLNSizeValue_className> {
public:
    explicit NGLNSizeValue(const NSize& value) : m_value(value) {}
    const NSize& value() const { return m_value; }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    const NSize m_value;
};

// A run of floats. Arrays of different lengths interpolate over the common
// part: the result has min(own count, target count) elements.
class NGLFloatArrayValue
    : public NInheritsImplements1<NGLFloatArrayValue, NObject, MGLInterpolatable, NGLFloatArrayValue_className> {
public:
    explicit NGLFloatArrayValue(uint64_t count);
    // `count` zeros for the maker to fill before handing the value out.
    static NSmartPtr<NGLFloatArrayValue> floatArrayValueWithCount(uint64_t count);

    uint64_t count() const { return m_floats.count(); }
    const float* floats() const { return m_floats.items(); }
    float* mutableFloats() { return m_floats.items(); }

    NSmartPtr<NObject> interpolateTo(NObject* to, float t, const NInterpolator& interpolator) override;
    float getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator) override;

private:
    NTRawArray<float> m_floats;
};
