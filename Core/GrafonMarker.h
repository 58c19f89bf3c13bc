// The marker of a point or a series: its shape (1 circle, 2 sphere, 3 a
// custom model), model, fill and border brushes, border thickness, the
// three rotation angles, size, selection size and resolution.
//
// Every setting is either set or unset. Each getter takes a fallback marker
// (the series' marker for a point's, may be null) and answers, in order:
// this marker's setting when set, the fallback's when set there, else 0 or
// null (resolution: 32). Size and selection size share one set flag:
// setting either sets it.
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

protected:
    enum : uint32_t {
        kShapeSet = 0x1,
        kModelSet = 0x2,
        kBrushSet = 0x4,
        kBorderBrushSet = 0x8,
        kBorderThicknessSet = 0x10,
        kAngleXSet = 0x20,
        kAngleYSet = 0x40,
        kAngleZSet = 0x80,
        kSizeSet = 0x100,
        kResolutionSet = 0x200,
    };
    bool isSet(uint32_t flag) const { return (m_setFlags & flag) != 0; }

    uint32_t m_setFlags = 0;
    GrafonMarkerShape m_shape = 0;
    NSmartPtr<NGLModel> m_model;
    NSmartPtr<NWBrush> m_brush;
    NSmartPtr<NWBrush> m_borderBrush;
    double m_borderThickness = 0;
    float m_angleX = 0;
    float m_angleY = 0;
    float m_angleZ = 0;
    float m_size = 0;
    float m_selectionSize = 0;
    uint64_t m_resolution = 32;
};
