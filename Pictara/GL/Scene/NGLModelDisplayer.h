// A textured scene object that draws one model with one effect: the
// polygon type (key 16, triangles at first), the line width in points for
// lines and line strips (key 17, 0 at first) and whether to offset the
// polygons (key 18, off at first). The chart's drawers and displayers
// derive from it.
//
// Drawing (render), only with both a model and an effect, each linked to
// the render manager's state manager first (the effect, then the model);
// when either link fails nothing is drawn, to be tried again next frame.
// The effect's program is activated and begun; a texture holding pixels is bound as
// texture 0; the effect gets the model-view and normal matrices of the
// world transform and MVP = the pass's view transform x the projection
// kept by prepare x the world transform; the model's vertex buffer is
// bound and connected to the effect; lines and line strips set the state
// manager's line width to line width x content scale x the pass's sample
// scale; the buffer is drawn with the polygon type, between switching the
// polygon offset on and off when asked; the program is deactivated and
// ended.
//
// Properties (others go to NGLTexturedObject; a null value restores the
// initial value):
//   16 polygon type (NNumber int)   17 line width (NNumber float)
//   18 offset polygons (NNumber bool)
#pragma once

#include <cstdint>

#include "NGLTexturedObject.h"

N_DECLARE_CLASSNAME(NGLModelDisplayer);

enum : int32_t {
    NGLModelDisplayerPolygonTypePropKey = 16,
    NGLModelDisplayerLineWidthPropKey = 17,
    NGLModelDisplayerOffsetPolygonsPropKey = 18,
    NGLModelDisplayerLastPropKey = 18,
};

class NGLModelDisplayer : public NInherits<NGLModelDisplayer, NGLTexturedObject, NGLModelDisplayer_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void render(NGLRenderInfo* info) override;

    // Any thread, through the property transactions; the getters read
    // what the calling thread sees.
    NGLPolygonType polygonType() const;
    void setPolygonType(NGLPolygonType type);
    float lineWidth() const;
    void setLineWidth(float width);
    bool shouldOffsetPolygons() const;
    void setShouldOffsetPolygons(bool offset);

    // Render side.
    NGLPolygonType polygonTypeNonatomic() const { return m_polygonType; }
    float lineWidthNonatomic() const { return m_lineWidth; }
    bool shouldOffsetPolygonsNonatomic() const { return m_offsetPolygons; }

private:
    NGLPolygonType m_polygonType = NGLPolygonTypeTriangles;
    float m_lineWidth = 0;
    bool m_offsetPolygons = false;
};
