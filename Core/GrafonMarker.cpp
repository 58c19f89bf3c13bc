/*
 * Holds marker settings that can be inherited from one other marker. Setters store a value and
 * raise its bit in m_setFlags; getters test that bit, first here and then in the fallback, before
 * they settle for a default. The bit decides and not the value, so a zero or null that was set on
 * purpose still wins over the fallback.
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

// The fallback's fields are read directly, not through its getter, so the lookup goes one level
// deep and never on to a third marker. The field argument is also pasted after "fallback->", so it
// must be a plain member expression such as m_model.get().
GRAFON_MARKER_GETTER(GrafonMarkerShape, getShape, m_shape, kShapeSet, 0)
GRAFON_MARKER_GETTER(NGLModel*, getModel, m_model.get(), kModelSet, nullptr)
GRAFON_MARKER_GETTER(NWBrush*, getBrush, m_brush.get(), kBrushSet, nullptr)
GRAFON_MARKER_GETTER(NWBrush*, getBorderBrush, m_borderBrush.get(), kBorderBrushSet, nullptr)
GRAFON_MARKER_GETTER(double, getBorderThickness, m_borderThickness, kBorderThicknessSet, 0)
GRAFON_MARKER_GETTER(float, getAngleX, m_angleX, kAngleXSet, 0)
GRAFON_MARKER_GETTER(float, getAngleY, m_angleY, kAngleYSet, 0)
GRAFON_MARKER_GETTER(float, getAngleZ, m_angleZ, kAngleZSet, 0)
GRAFON_MARKER_GETTER(float, getSize, m_size, kSizeSet, 0)
GRAFON_MARKER_GETTER(float, getSelectionSize, m_selectionSize, kSizeSet, 0)
GRAFON_MARKER_GETTER(uint64_t, getResolution, m_resolution, kResolutionSet, 32)

#undef GRAFON_MARKER_GETTER

void GrafonMarker::setShape(GrafonMarkerShape shape)
{
    m_shape = shape;
    m_setFlags |= kShapeSet;
}

void GrafonMarker::setModel(NGLModel* model)
{
    m_model = model;
    m_setFlags |= kModelSet;
}

// Setting null is not the same as leaving the brush unset: the bit goes up, and getBrush then
// answers null even if the fallback has a brush.
void GrafonMarker::setBrush(NWBrush* brush)
{
    m_brush = brush;
    m_setFlags |= kBrushSet;
}

void GrafonMarker::setBorderBrush(NWBrush* brush)
{
    m_borderBrush = brush;
    m_setFlags |= kBorderBrushSet;
}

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

// Because the bit is shared with setSize, the two sizes are inherited together or not at all.
// After setSize(8) alone, getSelectionSize answers this marker's own 0, even when the fallback
// holds 12.
void GrafonMarker::setSelectionSize(float size)
{
    m_selectionSize = size;
    m_setFlags |= kSizeSet;
}

void GrafonMarker::setResolution(uint64_t resolution)
{
    m_resolution = resolution;
    m_setFlags |= kResolutionSet;
}
