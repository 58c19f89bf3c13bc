// The marker of a point or a series: its shape (1 circle, 2 sphere, 3 a
// custom model), model, fill and border brushes, border thickness, the
// three rotation angles, size, selection size and resolution.
//
// Every value setting is either set or unset. Each getter takes a fallback
// marker (the series' marker for a point's, may be null) and answers, in
// order: this marker's setting when set, the fallback's when set there,
// else 0 (resolution: 32). Size and selection size share one set flag:
// setting either sets it. The model and the brushes count as set when not
// null: the own object, else the fallback's.
//
// A new marker stores size 1 and resolution 32 with nothing marked set.
// setModel also sets the shape to 3 (drawn with the model); a null model
// drops the model and leaves the shape as it was before the last model
// was given, so no marker is left drawing shape 3 without a model.
// setResolution takes only 3 to 32 and ignores other values.
#pragma once

#include <cstdint>

#include "NInherits.h"

class NGLModel;
class NWBrush;

N_DECLARE_CLASSNAME(GrafonMarker);

typedef int32_t GrafonMarkerShape;

class GrafonMarker : public NInherits<GrafonMarker, NObject, GrafonMarker_className> {
public:
    static NSmartPtr<GrafonMarker> marker();
    ~GrafonMarker() override;

    GrafonMarkerShape getShape(GrafonMarker* fallback) const;
    NGLModel* getModel(GrafonMarker* fallback) const;
    NWBrush* getBrush(GrafonMarker* fallback) const;
    NWBrush* getBorderBrush(GrafonMarker* fallback) const;
    double getBorderThickness(GrafonMarker* fallback) const;
    float getAngleX(GrafonMarker* fallback) const;
    float getAngleY(GrafonMarker* fallback) const;
    float getAngleZ(GrafonMarker* fallback) const;
    float getSize(GrafonMarker* fallback) const;
    float getSelectionSize(GrafonMarker* fallback) const;
    uint64_t getResolution(GrafonMarker* fallback) const;

    void setShape(GrafonMarkerShape shape);
    void setModel(NGLModel* model);
    void setBrush(NWBrush* brush);
    void setBorderBrush(NWBrush* brush);
    void setBorderThickness(double thickness);
    void setAngleX(float angle);
    void setAngleY(float angle);
    void setAngleZ(float angle);
    void setSize(float size);
    void setSelectionSize(float size);
    void setResolution(uint64_t resolution);

    // The stored values, set or not.
    float size() const { return m_size; }
    bool sizeIsSet() const { return isSet(kSizeSet); }
    float selectionSize() const { return m_selectionSize; }
    uint64_t resolution() const { return m_resolution; }
    GrafonMarkerShape shape() const { return m_shape; }
    double borderThickness() const { return m_borderThickness; }
    float angleX() const { return m_angleX; }
    float angleY() const { return m_angleY; }
    float angleZ() const { return m_angleZ; }
    // Stores the size without marking it as set (a rim's thickness).
    void setSizeValue(float size) { m_size = size; }

protected:
    enum : uint32_t {
        kAngleXSet = 0x08,
        kAngleYSet = 0x10,
        kAngleZSet = 0x20,
        kSizeSet = 0x40,
        kBorderThicknessSet = 0x4000,
        kShapeSet = 0x8000,
        kResolutionSet = 0x10000,
    };
    bool isSet(uint32_t flag) const { return (m_setFlags & flag) != 0; }

    uint32_t m_setFlags = 0;
    GrafonMarkerShape m_shape = 0;
    // The shape and its set flag from before the model made it 3.
    GrafonMarkerShape m_shapeBeforeModel = 0;
    bool m_shapeSetBeforeModel = false;
    NSmartPtr<NGLModel> m_model;
    NSmartPtr<NWBrush> m_brush;
    NSmartPtr<NWBrush> m_borderBrush;
    double m_borderThickness = 0;
    float m_angleX = 0;
    float m_angleY = 0;
    float m_angleZ = 0;
    float m_size = 1;
    float m_selectionSize = 0;
    uint64_t m_resolution = 32;
};
