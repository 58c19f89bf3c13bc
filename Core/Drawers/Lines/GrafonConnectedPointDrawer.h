// The base of the drawers whose points are joined into one shape (line,
// step, ribbon, area and radar): their points have no body of their own,
// so each point that should be seen, picked or highlighted gets a marker,
// a GrafonHighlightDisplayer made by createDisplayer from the point's
// marker settings.
//
// createDisplayer appends the displayer to the subclass's displayer array
// and records its index in that array as the model index of the point's
// highlighter address (every other field 0); a point without a displayer
// gets the index -1. The subclass adds the array as sub-objects after the
// base update removed the previous ones; other sub-objects (tooltip
// origins) may come before or between them.
//
// Highlighting: addPointHighlighter posts the highlighter as key 25; the
// render side finds the displayer by the address' model index among the
// drawer's marker-displayer sub-objects, counted in order, so that
// sub-objects of other kinds do not shift it, and hands the highlighter
// to it when it is a GrafonHighlightDisplayer.
//
// Marker shapes: 0 none; 1 the repository's disc (model key of kind 8)
// and 2 its sphere (kind 5), each with the marker's resolution as its
// segment count; 3 the marker's own model; others a displayer without a
// model.
#pragma once

#include <cstdint>

#include "GrafonSolidDrawer.h"

class GrafonMarker;
class GrafonPointState;
class NWBrush;
class NWBrushScale;
class GrafonHighlightDisplayer;
class NMutableArray;

N_DECLARE_CLASSNAME(GrafonConnectedPointDrawer);

enum : int32_t {
    GrafonConnectedPointDrawerHighlighterPropKey = 25,
};
static_assert(GrafonConnectedPointDrawerHighlighterPropKey == GrafonSolidDrawerLastPropKey + 1);

class GrafonConnectedPointDrawer
    : public NInherits<GrafonConnectedPointDrawer, GrafonSolidDrawer, GrafonConnectedPointDrawer_className> {
public:
    // Update side: makes the point's displayer, moving from the old to the
    // new position, appends it to `displayers` and answers true; false when
    // the point gets none (no shape, no brush or a resolution below 3, or a
    // point a smoother made up between the data points: markers mark data).
    bool createDisplayer(bool selectable, uint64_t timeIndex, GrafonPoint* point, GrafonMarker* seriesMarker,
                         const GrafonVector& newPosition, const GrafonVector& oldPosition, NMutableArray* displayers);
    void addPointHighlighter(GrafonPointHighlighter* highlighter) override;
    bool setValueForProp(NObject* value, int key) override;
    // Every highlighter posted reaches its displayer.
    bool keepsEveryChangeOfProp(int key) const override;

    // Render side: the highlight displayer at that index of the displayer
    // array (see the top), or null.
    GrafonHighlightDisplayer* displayerAtIndexNonatomic(int64_t index) const;

protected:
    // Update side: the colours of a point from its own brush, else
    // `seriesBrush`, else `scale` at `value` (a gradient's colour, or a
    // discrete scale's brush, held in `scaleBrush`). Answers the brush the
    // colours came from, null for a gradient's colour or when there is
    // nothing to take them from (the colours are then left as they were).
    NWBrush* obtainPointColors(GrafonPointState* state, NWBrush* seriesBrush, NWBrushScale* scale, double value,
                               NSmartPtr<NWBrush>& scaleBrush, GrafonVector& colorA, GrafonVector& colorB) const;
    // Puts the value axis' zero line (the secondary axis' when `sy`) in
    // both the top and the bottom of `vector`.
    void obtainZeroValue(GrafonVector& vector, bool sy) const;
};
