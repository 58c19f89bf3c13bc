/*
 * Stores marker settings that may each be left unset and resolves them against a fallback marker.
 * Plain values carry a bit in m_setFlags, raised by their setters; the model and the brushes need
 * none, since null already means unset. setModel also takes over the shape and saves what was
 * there, to put it back when the model is dropped.
 */
#include "GrafonMarker.h"

#include "NGLModel.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonMarker);

NSmartPtr<GrafonMarker> GrafonMarker::marker() { return NNew<GrafonMarker>(); }

GrafonMarker::~GrafonMarker() = default;

// This marker's field when set, else the fallback's when set there, else `none`.
#define GRAFON_MARKER_GETTER(Type, getter, field, flag, none) \
    Type GrafonMarker::getter(GrafonMarker* fallback) const   \
    {                                                         \
        if (isSet(flag))                                      \
            return field;                                     \
        if (fallback && fallback->isSet(flag))                \
            return fallback->field;                           \
        return none;                                          \
    }

// Size and selection size test the same flag, so setSize(5) alone makes getSelectionSize answer
// this marker's stored 0 without asking the fallback.
GRAFON_MARKER_GETTER(GrafonMarkerShape, getShape, m_shape, kShapeSet, 0)
GRAFON_MARKER_GETTER(double, getBorderThickness, m_borderThickness, kBorderThicknessSet, 0)
GRAFON_MARKER_GETTER(float, getAngleX, m_angleX, kAngleXSet, 0)
GRAFON_MARKER_GETTER(float, getAngleY, m_angleY, kAngleYSet, 0)
GRAFON_MARKER_GETTER(float, getAngleZ, m_angleZ, kAngleZSet, 0)
GRAFON_MARKER_GETTER(float, getSize, m_size, kSizeSet, 0)
GRAFON_MARKER_GETTER(float, getSelectionSize, m_selectionSize, kSizeSet, 0)
GRAFON_MARKER_GETTER(uint64_t, getResolution, m_resolution, kResolutionSet, 32)

#undef GRAFON_MARKER_GETTER

NGLModel* GrafonMarker::getModel(GrafonMarker* fallback) const
{
    return m_model ? m_model.get() : fallback ? fallback->m_model.get() : nullptr;
}

NWBrush* GrafonMarker::getBrush(GrafonMarker* fallback) const
{
    return m_brush ? m_brush.get() : fallback ? fallback->m_brush.get() : nullptr;
}

NWBrush* GrafonMarker::getBorderBrush(GrafonMarker* fallback) const
{
    return m_borderBrush ? m_borderBrush.get() : fallback ? fallback->m_borderBrush.get() : nullptr;
}

void GrafonMarker::setShape(GrafonMarkerShape shape)
{
    m_shape = shape;
    m_setFlags |= kShapeSet;
}

void GrafonMarker::setModel(NGLModel* model)
{
    if (!model) {
        // Restores only when a model was held, so a repeated null leaves a shape set in between
        // alone. The set flag goes back with the shape; otherwise a marker without a shape of its
        // own would stop deferring to its fallback.
        if (m_model) {
            m_shape = m_shapeBeforeModel;
            m_setFlags = m_shapeSetBeforeModel ? (m_setFlags | kShapeSet) : (m_setFlags & ~uint32_t(kShapeSet));
        }
        m_model = nullptr;
        return;
    }
    // Saves only when no model is held: on a replacement the shape is already the model's 3, and
    // saving that would lose the earlier one. Shape 1, then models A and B, then null gives 1
    // again.
    if (!m_model) {
        m_shapeBeforeModel = m_shape;
        m_shapeSetBeforeModel = isSet(kShapeSet);
    }
    m_model = model;
    m_shape = 3;
    m_setFlags |= kShapeSet;
}

void GrafonMarker::setBrush(NWBrush* brush) { m_brush = brush; }

void GrafonMarker::setBorderBrush(NWBrush* brush) { m_borderBrush = brush; }

void GrafonMarker::setBorderThickness(double thickness)
{
    m_borderThickness = thickness;
    m_setFlags |= kBorderThicknessSet;
}

void GrafonMarker::setAngleX(float angle)
{
    m_angleX = angle;
    m_setFlags |= kAngleXSet;
}

void GrafonMarker::setAngleY(float angle)
{
    m_angleY = angle;
    m_setFlags |= kAngleYSet;
}

void GrafonMarker::setAngleZ(float angle)
{
    m_angleZ = angle;
    m_setFlags |= kAngleZSet;
}

void GrafonMarker::setSize(float size)
{
    m_size = size;
    m_setFlags |= kSizeSet;
}

void GrafonMarker::setSelectionSize(float size)
{
    m_selectionSize = size;
    m_setFlags |= kSizeSet;
}

void GrafonMarker::setResolution(uint64_t resolution)
{
    // A rejected value leaves the flag alone too, so a fallback's resolution still applies.
    if (resolution < 3 || resolution > 32)
        return;
    m_resolution = resolution;
    m_setFlags |= kResolutionSet;
}
