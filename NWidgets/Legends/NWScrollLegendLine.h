// The border line of a docked legend: one wide line (effect 6) along the
// legend's edge towards the chart, drawn as a sub-object of the legend.
//
// The model is a unit line, from (0, 0) to (1, 0) for a legend docked at
// the bottom or the top (11, 12) and from (0, 0) to (0, 1) at the left or
// the right (9, 10), both ends in the line's colour; any other alignment
// has no model and draws nothing. At render the parent's frame (x, y, w,
// h) stretches it over the edge: scaled by (w, h), then moved to (x + w,
// y) at 9, (x, y) at 10 and 12, (x, y + h) at 11. The line is lineWidth
// points wide at any content scale.
//
// Properties (render side; others go to NGLPolyObject):
//   13 line width (NNumber float, points; null: 1)
//   14 colour (NColor, kept as premultiplied floats; null: all 0)
//   15 block alignment (NNumber int; null: 11)
// A new colour or alignment rebuilds the model at the next prepare; a new
// width does not.
#pragma once

#include <cstdint>

#include "NColor.h"
#include "NGLPolyObject.h"
#include "NWScrollLegend.h"

N_DECLARE_CLASSNAME(NWScrollLegendLine);

enum : int32_t {
    NWScrollLegendLineWidthPropKey = 13,
    NWScrollLegendLineColorPropKey = 14,
    NWScrollLegendLineBlockAlignmentPropKey = 15,
};

class NWScrollLegendLine : public NInherits<NWScrollLegendLine, NGLPolyObject, NWScrollLegendLine_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The poly object's defaults, then the line effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Rebuilds the model when marked, then the scene object's transforms.
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The unit line for the alignment (render side); clears the mark.
    virtual void createModel();

    // ------------------------------------------------------- any thread
    float lineWidth() const;
    void setLineWidth(float width);
    // A new colour from the stored premultiplied components.
    NSmartPtr<NColor> color() const;
    void setColor(NColor* color);
    NWLegendBlockAlignment blockAlignment() const;
    void setBlockAlignment(NWLegendBlockAlignment alignment);

    // ------------------------------------------------------ render side
    bool modelDirtyNonatomic() const { return m_modelDirty; }
    // What stretches the unit line over the parent's edge for the parent's
    // frame (identity without a parent sprite).
    NTransform edgeTransformNonatomic() const;

private:
    float m_lineWidth = 1;
    float m_color[4] = {0, 0, 0, 0};
    NWLegendBlockAlignment m_blockAlignment = NWLegendBlockAlignmentDockedBottom;
    bool m_modelDirty = false;
};
