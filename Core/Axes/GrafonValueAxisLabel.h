// The tick labels of a value axis: one label displayer per axis follows
// the axis' stepper (GrafonValueAxisDisplayer.h) and draws each visible
// label as a small texture rendered from its text on demand.
//
// Texts: with category texts (m_tickStrings), index i shows text
// i - m_firstTickIndex (indices before the first text and after the last
// show nothing; on a cell-centred axis i moves on by half a stride);
// otherwise the axis' text of the stepper's value of i. A flipped axis
// shows the label of index tickCount - 1 - i; m_hidesFirstLabel drops
// index 0. In 3D, m_firstLabelOffCorner moves the first label along the
// axis, where it would reach back to the axis' start or past it, until it
// begins a little after the start: the corner stays clear for the labels of
// the axis that begins there too. On an axis in cells, a first label that
// has no room for that before the next one is left out; on a plain axis the
// first label is the axis' start value and stays: the labels after it that
// would come within GrafonValueAxisLabelGap3D of it are left out instead.
//
// Cache: zoom key ((subdivision << 16) | stride) -> label key (the text's
// index, or the tick value) -> GrafonLabelTexture, or NNull for a label
// known to be empty. At most kZoomLevels zoom levels are kept; using one
// moves it to the end of m_cacheKeys (swapping places with the last key),
// and a new one past the limit evicts the first key with all its textures.
//
// Bitmaps: the text measured in the allowed box (the axis'
// calcMaxLabelSizeAllowed × content scale × font scale), rounded half away
// from zero and then up to whole multiples of the content scale, drawn
// into a cleared BGRA bitmap. No side exceeds kMaxTextureSide (nor the
// device's largest texture): a longer text is cut with an ellipsis.
//
// Taps: the first cached label of the current zoom level drawn in the last
// render pass whose quad holds the tap fires m_labelTapped with its text and
// value. A label left out of a pass (thinned, or off the visible range)
// keeps the quad it was last drawn with, or none yet, and takes no taps
// until it is drawn again: each pass counts on, and a label notes the pass
// that last drew it.
#pragma once

#include <cstdint>

#include "GrafonValueAxisDisplayer.h"
#include "MBitmapDrawing.h"
#include "NCallback.h"
#include "NColor.h"
#include "NFont.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NTransform.h"

class NBitmap;
class NGLTexture;

// Space, in points, between the end of a tick and its label.
constexpr double GrafonValueAxisLabelGap = 5;
// Points between two neighbouring labels of a 3D axis, at the least.
constexpr double GrafonValueAxisLabelGap3D = 4;

N_DECLARE_CLASSNAME(GrafonLabelTexture);
N_DECLARE_CLASSNAME(GrafonValueAxisLabelDisplayer);

class GrafonLabelTexture : public NInherits<GrafonLabelTexture, NObject, GrafonLabelTexture_className> {
public:
    static NSmartPtr<GrafonLabelTexture> labelTexture(NGLTexture* texture, NString* text, double value);
    // Whether the point (pixels) lies on the unit quad as m_transform last
    // projected it onto a viewport of that size.
    bool hitTest(const NPoint& point, const NSize& viewportSize) const;

    NSmartPtr<NGLTexture> m_texture;
    NTransform m_transform;
    // The displayer's render pass that last drew the label (0: none yet).
    uint64_t m_drawnInPass = 0;
    NSmartPtr<NString> m_text;
    double m_value = 0;
};

class GrafonValueAxisLabelDisplayer : public NInherits<GrafonValueAxisLabelDisplayer, GrafonValueAxisProjectedDisplayer,
                                                       GrafonValueAxisLabelDisplayer_className> {
public:
    static constexpr uint64_t kZoomLevels = 20;
    static constexpr int64_t kMaxTextureSide = 4096;

    ~GrafonValueAxisLabelDisplayer() override;
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void render(NGLRenderInfo* info) override;
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    // Whether the last render pass drew the label (so its transform is
    // where it shows now).
    bool wasDrawn(const GrafonLabelTexture* label) const { return label && label->m_drawnInPass == m_renderPass; }

    NSmartPtr<GrafonLabelTexture> textureForIndex(int64_t index);
    // The text's rectangle relative to the label's anchor (x: where it lies
    // within the widest label) and, in `offset`, the anchor's offset in
    // pixels from the tick.
    NRect frameForTexture(const NSize& size, NPoint& offset) const;
    // In 3D, how far a label's quad reaches along the axis from the axis'
    // start (scene units), at its nearest and farthest corners: from its
    // anchor's place relative to the start, the label's turn and its frame
    // in points. False (and nothing set) for an axis without a direction.
    bool reachAlongAxis(const NVector& anchor, const NTransform& labelTurn, const NRect& frame, float& nearest,
                        float& farthest) const;
    // In 3D, how far the first label moves along the axis (scene units)
    // to begin a little after the axis' start: from its anchor's place
    // relative to the start, the label's turn, its frame in points and the
    // distance of the next label's tick from the start; `fits` turns false
    // when the label, moved, would come too near the next one, and `end`
    // is how far the moved label reaches from the start.
    NVector firstLabelShift(const NVector& anchor, const NTransform& labelTurn, const NRect& frame, float next,
                            bool& fits, float& end) const;
    void filterLRU(NNumber* zoomKey);
    GrafonLabelTexture* cacheTexture(NMutableDictionary* level, NNumber* labelKey, NNumber* zoomKey, NObject* object);
    NSmartPtr<NNumber> zoomKey() const;
    // The bitmap of one label (null for an empty text or size), and its
    // size in pixels.
    NSmartPtr<NBitmap> labelBitmap(NString* text, NIntSize& pixels) const;
    // The largest side a label texture may have here.
    int64_t maxTextureSide() const;

    float m_labelScale = 0;
    bool m_is3D = false;
    int64_t m_tickCount = 0;
    bool m_hidesFirstLabel = false;
    bool m_firstLabelOffCorner = false;
    bool m_isFlipped = false;
    _NLineBreakMode m_lineBreakMode = NLineBreakModeClip;
    NSmartPtr<NFont> m_font;
    NSmartPtr<NColor> m_textColor;
    int32_t m_labelsAlignment = 0;
    float m_angles[3] = {0, 0, 0};
    // The axis' maximum label length, handed on to calcMaxLabelSizeAllowed.
    float m_labelsAngle = 0;
    bool m_flipsOffset = false;
    NVector m_offsetDirection{0, 0, 0, 1};
    float m_offsetDistance = 0;
    NTransform m_labelsTransform;
    NSmartPtr<NArray> m_tickStrings;
    NSmartPtr<NMutableDictionary> m_textureCache = NMutableDictionary::mutableDictionary();
    NSmartPtr<NMutableArray> m_cacheKeys = NMutableArray::mutableArray();
    int64_t m_firstTickIndex = 0;
    float m_lookupColor[4] = {0, 0, 0, 0};
    double m_maxLabelWidth = 0;
    NCallback<NSmartPtr<NString>, double> m_labelTapped;

private:
    void drawLabel(NGLEffect* effect, NGLVertexBuffer* buffer, GrafonLabelTexture* label, const NTransform& mvp);

    NTRawArray<unsigned int> m_lookupIds;
    // Counts the render passes. Before the first, every label counts as
    // drawn, with the transform it was given.
    uint64_t m_renderPass = 0;
};
