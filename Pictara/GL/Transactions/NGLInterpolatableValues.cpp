/*
 * Boxes geometry records and float arrays as objects that an animation can blend and trace back to
 * a time. interpolateTo makes a new value between this one and a target, while getElapsed treats
 * this value as the current one between two others and asks the curve when it is reached. Records
 * of fixed size are flattened to floats by floatsOf, go through the shared helpers and, when
 * blended, are rebuilt by a small lambda. Transforms and vectors blend through their own transit
 * instead, and float arrays carry their own length.
 */
#include "NGLInterpolatableValues.h"

#include <algorithm>
#include <cstring>
#include <iterator>

N_DEFINE_CLASSNAME(MGLInterpolatable);
N_DEFINE_CLASSNAME(NGLTransformValue);
N_DEFINE_CLASSNAME(NGLBBoxValue);
N_DEFINE_CLASSNAME(NGLVectorValue);
N_DEFINE_CLASSNAME(NGLRectValue);
N_DEFINE_CLASSNAME(NGLNPointValue);
N_DEFINE_CLASSNAME(NGLNSizeValue);
N_DEFINE_CLASSNAME(NGLFloatArrayValue);

namespace {

// The largest time over the elements at which the curve passes through
// the current element.
float largestElapsed(const float* from, const float* current, const float* to, uint64_t count, float duration,
                     const NInterpolator& interpolator)
{
    // This is also the answer when there are no elements.
    float elapsed = 0.0f;
    for (uint64_t i = 0; i < count; ++i) {
        float e = interpolator.getElapsedFloat(from[i], current[i], to[i], duration);
        // The first time replaces the initial zero instead of being compared with it, so the zero
        // never hides a maximum below it. Times of 0.2 and 0.35 give 0.35.
        elapsed = i == 0 ? e : std::max(elapsed, e);
    }
    return elapsed;
}

void interpolateAll(const float* from, const float* to, float* out, uint64_t count, float t,
                    const NInterpolator& interpolator)
{
    // All elements share the same t, and the curve is applied to each one separately; `out` must
    // have room for `count` floats.
    for (uint64_t i = 0; i < count; ++i)
        out[i] = interpolator.interpolateFloat(from[i], to[i], t);
}

// Double-precision records as single-precision elements.
template <size_t N> struct Floats {
    // Wrapping the array in a struct lets floatsOf return it by value and keeps its length in the
    // type, where std::size can read it.
    float v[N];
};

// The order here is the order in which NGLBBoxValue::interpolateTo reads the elements back, so
// both must change together. Narrowing to float rounds large coordinates: 16777217 becomes
// 16777216.
Floats<6> floatsOf(const NGLBoundingBox& b)
{
    return {{float(b.x), float(b.y), float(b.z), float(b.width), float(b.height), float(b.depth)}};
}
Floats<4> floatsOf(const NRect& r)
{
    // Origin first, then size: the rectangle's interpolateTo relies on elements 0 and 1 being the
    // origin and 2 and 3 the size.
    return {{float(r.origin.x), float(r.origin.y), float(r.size.width), float(r.size.height)}};
}
Floats<2> floatsOf(const NPoint& p) { return {{float(p.x), float(p.y)}}; }
Floats<2> floatsOf(const NSize& s) { return {{float(s.width), float(s.height)}}; }
Floats<4> floatsOf(const NVector& v) { return {{v.x, v.y, v.z, v.w}}; }

// getElapsed of the values that hold a fixed number of elements.
template <class Box>
float elapsedRecord(Box* self, NObject* from, NObject* to, float duration, const NInterpolator& curve)
{
    // Both ends must be of this box's own class. If one is null or of another class there is no
    // range to search, and the elapsed time is 0.
    Box* start = NQueryClass<Box>(from);
    Box* end = NQueryClass<Box>(to);
    if (!start || !end)
        return 0.0f;
    auto a = floatsOf(start->value());
    auto c = floatsOf(self->value());
    auto b = floatsOf(end->value());
    return largestElapsed(a.v, c.v, b.v, std::size(c.v), duration, curve);
}

// interpolateTo of a value box: `blend` makes the value between this box's
// value and the target's; a target of another class is answered as is.
template <class Box, class Blend> NSmartPtr<NObject> interpolateBox(Box* self, NObject* to, Blend blend)
{
    Box* target = NQueryClass<Box>(to);
    // With no common class there is nothing to blend, so the result jumps to the target whatever t
    // is; a null target comes back as null.
    if (!target)
        return NSmartPtr<NObject>(to);
    // The blend goes into a new box, so this value and the target stay unchanged and can serve
    // again as the ends of the next step.
    return NSmartPtr<NObject>(NNew<Box>(blend(self->value(), target->value())));
}

// interpolateTo of the values that hold a fixed number of elements: `make`
// builds the record from the interpolated elements.
template <class Box, class Make>
NSmartPtr<NObject> interpolateRecord(Box* self, NObject* to, float t, const NInterpolator& curve, Make make)
{
    return interpolateBox(self, to, [&](const auto& from, const auto& target) {
        auto a = floatsOf(from);
        auto b = floatsOf(target);
        // Has the same element count as the inputs and starts uninitialized; interpolateAll fills
        // every element before `make` reads it. With a linear curve, the points (0, 0) and (10,
        // 20) at t = 0.25 give (2.5, 5).
        decltype(a) out;
        interpolateAll(a.v, b.v, out.v, std::size(out.v), t, curve);
        return make(out.v);
    });
}

} // namespace

// ------------------------------------------------------------- transform

NSmartPtr<NGLTransformValue> NGLTransformValue::transformValue(const NTransform& value)
{
    return NNew<NGLTransformValue>(value);
}

NSmartPtr<NObject> NGLTransformValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    return interpolateBox(this, to, [&](const NTransform& from, const NTransform& target) {
        // The transform blends as a whole here, while getElapsed compares the sixteen matrix
        // elements one by one.
        return from.transit(target, t, interpolator);
    });
}

float NGLTransformValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    NGLTransformValue* start = NQueryClass<NGLTransformValue>(from);
    NGLTransformValue* end = NQueryClass<NGLTransformValue>(to);
    if (!start || !end)
        return 0.0f;
    // The matrix elements are already floats, so they are passed in place, without a floatsOf
    // copy. The latest time among the sixteen is the answer.
    return largestElapsed(start->m_value.m, m_value.m, end->m_value.m, 16, duration, interpolator);
}

// ------------------------------------------------------------ bounding box

NSmartPtr<NGLBBoxValue> NGLBBoxValue::bBoxValue(const NGLBoundingBox& value) { return NNew<NGLBBoxValue>(value); }

NSmartPtr<NObject> NGLBBoxValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    return interpolateRecord(this, to, t, interpolator, [](const float* v) {
        NGLBoundingBox box;
        // Takes the elements in floatsOf order: position first, then width, height and depth.
        box.make(v[0], v[1], v[2], v[3], v[4], v[5]);
        return box;
    });
}

float NGLBBoxValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    return elapsedRecord(this, from, to, duration, interpolator);
}

// ------------------------------------------------------------------ vector

NSmartPtr<NGLVectorValue> NGLVectorValue::vectorValue(const NVector& value) { return NNew<NGLVectorValue>(value); }

NSmartPtr<NObject> NGLVectorValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    // Uses interpolateBox directly because transit already yields an NVector; only getElapsed
    // needs the vector as separate floats.
    return interpolateBox(
        this, to, [&](const NVector& from, const NVector& target) { return from.transit(target, t, interpolator); });
}

float NGLVectorValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    return elapsedRecord(this, from, to, duration, interpolator);
}

// -------------------------------------------------------- rectangle, point, size

NSmartPtr<NGLRectValue> NGLRectValue::rectValue(const NRect& value) { return NNew<NGLRectValue>(value); }

NSmartPtr<NObject> NGLRectValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    return interpolateRecord(this, to, t, interpolator, [](const float* v) {
        return NRect{{v[0], v[1]}, {v[2], v[3]}};
    });
}

float NGLRectValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    return elapsedRecord(this, from, to, duration, interpolator);
}

NSmartPtr<NObject> NGLNPointValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    return interpolateRecord(this, to, t, interpolator, [](const float* v) { return NPoint{v[0], v[1]}; });
}

float NGLNPointValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    return elapsedRecord(this, from, to, duration, interpolator);
}

NSmartPtr<NObject> NGLNSizeValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    return interpolateRecord(this, to, t, interpolator, [](const float* v) { return NSize{v[0], v[1]}; });
}

float NGLNSizeValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    return elapsedRecord(this, from, to, duration, interpolator);
}

// ------------------------------------------------------------- float array

NGLFloatArrayValue::NGLFloatArrayValue(uint64_t count)
{
    m_floats.resize(count);
    // All elements start at zero. The check keeps memset from being given the item pointer of an
    // empty array, which may be null.
    if (count)
        memset(m_floats.items(), 0, count * sizeof(float));
}

NSmartPtr<NGLFloatArrayValue> NGLFloatArrayValue::floatArrayValueWithCount(uint64_t count)
{
    return NNew<NGLFloatArrayValue>(count);
}

NSmartPtr<NObject> NGLFloatArrayValue::interpolateTo(NObject* to, float t, const NInterpolator& interpolator)
{
    NGLFloatArrayValue* target = NQueryClass<NGLFloatArrayValue>(to);
    if (!target)
        return NSmartPtr<NObject>(to);
    // Arrays of different lengths blend over the shorter one: 5 floats towards 3 give 3, even at t
    // = 0, and the surplus elements are dropped.
    uint64_t n = std::min(count(), target->count());
    NSmartPtr<NGLFloatArrayValue> result = floatArrayValueWithCount(n);
    interpolateAll(floats(), target->floats(), result->mutableFloats(), n, t, interpolator);
    return NSmartPtr<NObject>(result);
}

float NGLFloatArrayValue::getElapsed(NObject* from, NObject* to, float duration, const NInterpolator& interpolator)
{
    NGLFloatArrayValue* start = NQueryClass<NGLFloatArrayValue>(from);
    NGLFloatArrayValue* end = NQueryClass<NGLFloatArrayValue>(to);
    if (!start || !end)
        return 0.0f;
    // All three arrays are read at the same index, so the shortest sets the count; if one of them
    // is empty, the elapsed time is 0.
    uint64_t n = std::min({start->count(), count(), end->count()});
    return largestElapsed(start->floats(), floats(), end->floats(), n, duration, interpolator);
}
