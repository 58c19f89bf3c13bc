// The chart's legend: a placed panel listing one entry per series, each an
// image (the series' marker picture) beside or above a text, flowing into
// lines or set in a fixed number of columns, with an optional header and
// footer label.
//
// Layout (sizeOfLegendInRect) measures every entry with the chart's render
// manager and places images and texts in the entries bitmap: positions and
// sizes are in pixels (points x content scale), origin at the bitmap's
// top-left corner, y downwards. Flowing entries make the bitmap at least
// as wide as the area left for them; columns make it exactly that wide.
// With content alignment 2 the columns are spread over the free width
// (the gap between them and at both ends is equal, never below the
// minimal padding); alignLines then centres every line and every entry
// within its line. The returned size is in points, never lower than twice
// the corner radius.
//
// A legend that is not yet given to a chart (no settings delegate or no
// render manager) measures as (0, 0) and changes nothing.
//
// Block alignments 9 to 12 dock the legend to the left, right, bottom or
// top edge; docked, a drag handle (when its pictures are set) shows once
// the content is larger than the docked extent allows.
//
// Settings dictionary: the placed panel's keys, then "font.name",
// "font.size", "defaultTextColor" (packed, when set), "textColors" (the
// array, when set), "footer" and "header" (the labels' own dictionaries),
// "blockAlignment", "columnCount", "orientation", "origin.x", "origin.y",
// "isRotated". Reading sets the font only when both font keys are present,
// the origin only when both of its keys are, reads existing labels only,
// and clears the text colours when "textColors" is missing.
//
// Properties (key 22; others go to NGLView):
//   22 the image positions last drawn (null: forgotten)
#pragma once

#include <cstdint>

#include "NArray.h"
#include "NCallback.h"
#include "NFont.h"
#include "NGLEvent.h"
#include "NGLScrollRenderTree.h"
#include "NGLSprite.h"
#include "NGLTiledSprite.h"
#include "NGLTypes.h"
#include "NTRawArray.h"
#include "NWLabel.h"
#include "NWPlaced.h"

class NBitmapCanvas;

N_DECLARE_CLASSNAME(NWScrollLegend);
N_DECLARE_CLASSNAME(NWIntPointRawArrayValue);

// A copy of a list of whole-number points, posted as a property value.
class NWIntPointRawArrayValue : public NInherits<NWIntPointRawArrayValue, NObject, NWIntPointRawArrayValue_className> {
public:
    static NSmartPtr<NWIntPointRawArrayValue> intPointRawArrayValue(const NTRawArray<NIntPoint>& points);
    const NTRawArray<NIntPoint>& points() const { return m_points; }

private:
    NTRawArray<NIntPoint> m_points;
};

enum NWLegendBlockAlignment : int32_t {
    NWLegendBlockAlignmentDockedLeft = 9,
    NWLegendBlockAlignmentDockedRight = 10,
    NWLegendBlockAlignmentDockedBottom = 11,
    NWLegendBlockAlignmentDockedTop = 12,
};

enum : int32_t {
    NWScrollLegendImagePositionsPropKey = 22,
};

class NWScrollLegend : public NInherits<NWScrollLegend, NWPlaced, NWScrollLegend_className> {
public:
    NWScrollLegend();
    ~NWScrollLegend() override;

    bool setValueForProp(NObject* value, int key) override;

    // ------------------------------------------------- settings (main thread)
    void setFont(NFont* font);
    NFont* font() const { return m_font.get(); }
    // The cached scaled font when it is the font at these scales, else a
    // new one, which replaces the cache.
    NSmartPtr<NFont> scaledFont(float contentScale, float fontScale);
    NColor* defaultTextColor() const { return m_defaultTextColor.get(); }
    void setDefaultTextColor(NColor* color) { m_defaultTextColor = color; }
    NArray* textColors() const { return m_textColors.get(); }
    void setTextColors(NArray* colors) { m_textColors = colors; }
    NArray* images() const { return m_images.get(); }
    void setImages(NArray* images) { m_images = images; }
    NArray* strings() const { return m_strings.get(); }
    // Posts a null image-position list: the render side forgets the drawn
    // positions.
    void setStrings(NArray* strings);
    _NLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(_NLineBreakMode mode) { m_lineBreakMode = mode; }
    NWLabel* header() const { return m_header.get(); }
    NWLabel* footer() const { return m_footer.get(); }
    void setHeader(NWLabel* header);
    void setFooter(NWLabel* footer);
    NWLegendBlockAlignment blockAlignment() const { return m_blockAlignment; }
    void setBlockAlignment(NWLegendBlockAlignment alignment);
    int64_t columnCount() const { return m_columnCount; }
    void setColumnCount(int64_t count);
    int32_t orientation() const { return m_orientation; }
    void setOrientation(int32_t orientation) { m_orientation = orientation; }
    NPoint origin() const { return m_origin; }
    void setOrigin(NPoint origin) { m_origin = origin; }
    bool isRotated() const { return m_isRotated; }
    void setRotated(bool rotated) { m_isRotated = rotated; }
    float maxSize() const { return m_maxSize; }
    void setMaxSize(float size) { m_maxSize = size; }
    float minimalEntriesPadding() const { return m_minimalEntriesPadding; }
    void setMinimalEntriesPadding(float padding) { m_minimalEntriesPadding = padding; }
    int32_t contentAlignment() const { return m_contentAlignment; }
    void setContentAlignment(int32_t alignment) { m_contentAlignment = alignment; }
    const NGLMargin& scrollerPadding() const { return m_scrollerPadding; }
    void setScrollerPadding(const NGLMargin& padding) { m_scrollerPadding = padding; }
    const NGLMargin& handlerMargin() const { return m_handlerMargin; }
    void setHandlerMargin(const NGLMargin& margin) { m_handlerMargin = margin; }
    int32_t labelPosition() const { return m_labelPosition; }
    void setLabelPosition(int32_t position) { m_labelPosition = position; }
    bool shouldAutodetectColumnCount() const { return m_shouldAutodetectColumnCount; }
    void setShouldAutodetectColumnCount(bool detect) { m_shouldAutodetectColumnCount = detect; }
    float imagesContentScale() const { return m_imagesContentScale; }
    void setImagesContentScale(float scale) { m_imagesContentScale = scale; }
    NSize labelConstraint() const { return m_labelConstraint; }
    NGLSprite* handlerSprite() const { return m_handlerSprite.get(); }
    NBitmap* handlerNormalBitmap() const { return m_handlerNormalBitmap.get(); }

    // ------------------------------------------------------------ layout
    NSize contentSizeConstrainedToRect(const NRect& rect);
    // The legend's size in points for a rectangle in points, after laying
    // out every entry.
    NSize sizeOfLegendInRect(const NRect& rect, float contentScale, float fontScale);
    // min(maxSize, extent / 3 rounded).
    float clampedMaxSize(double extent) const;
    // The panel's padded rectangle less header, footer and handle.
    NRect paddedRect(const NRect& rect, float scale) override;
    // Centres the lines in the rectangle (pixels) and each entry in its line.
    void alignLines(const NRect& rect);

    // ----------------------------------------------------------- drawing
    // Draws every entry of the last layout into the canvas (rect in pixels,
    // the entries bitmap's rectangle): the lines are aligned first, each
    // bitmap image is drawn at its position kept inside the canvas, each
    // text in its colour (the entry's own, else the default; none: no
    // text); then the positions are posted for the render side.
    virtual void drawLegendInRect(const NRect& rect, NBitmapCanvas* canvas, float scale);
    // Keeps image i of this size inside the bounds: a negative coordinate
    // becomes 0, one reaching past the far edge moves back by the overshoot.
    void restrictImagePosition(uint64_t index, const NIntSize& size, const NIntSize& bounds);
    const NTRawArray<NIntPoint>& drawnImagePositionsNonatomic() const { return m_drawnImagePositions; }

    // -------------------------------------------------- handle pictures
    // Three dots of the colour along the handle: n x 5n pixels for the
    // side edges, 5n x n for the bottom and top, n = trunc(7 x content
    // scale). Null for a null colour, a legend that is not docked or one
    // without a render manager.
    NSmartPtr<NBitmap> generateHandlerBitmap(NColor* color);
    // The handle margins for the edge (1 point on the chart's side, 6 on
    // the open side) and both pictures; false without a render manager.
    bool generateHandlerBitmaps(NColor* normal, NColor* pushed);
    // Both pictures; the handle sprite shows the normal one, made hidden
    // when missing. Unless kept, the colours they came from are forgotten.
    void setHandlerBitmaps(NBitmap* normal, NBitmap* pushed, bool keepColors);
    NBitmap* handlerPushedBitmap() const { return m_handlerPushedBitmap.get(); }
    NColor* handlerNormalColor() const { return m_handlerNormalColor.get(); }

    // With a delegate the legend gets a scrolling viewport of its own (a
    // scroll render tree registered with the render manager, clipping to
    // its frame and drawing over what is there) holding the tiled sprite
    // that shows the entries; a new delegate replaces both.
    void setChartSettingsDelegate(MWChartSettingsDelegate* delegate) override;
    // The panel's background and border (a docked legend: the background
    // only), then the entries drawn into a new bitmap of the tiled sprite's
    // size that becomes its picture. Nothing without entries or a sized
    // sprite: the drawn positions are forgotten.
    void drawRect(const NRect& rect, NBitmapCanvas* canvas) override;
    // The view's frame; the viewport takes the padded area, its pivot
    // showing the top-left of the entries, and this frame becomes the
    // collapsed one. Nothing before the legend is given to a chart.
    void setFrame(const NRect& frame) override;
    // Docked legends only: the left button presses, moves and releases.
    void handleMouseEvent(NGLMouseEvent* event) override;
    // A press, move or release at a point of the legend's plane. A press
    // that stays within its whole point and is released on an entry's
    // image or text fires entryClicked with the entry's index.
    void handleTouch(const NPoint& point, NGLEventPhase phase);
    NGLScrollRenderTree* scrollRenderTree() const { return m_scrollRenderTree.get(); }
    NGLTiledSprite* tiledSprite() const { return m_tiledSprite.get(); }
    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

    // The layout's results, in pixels.
    const NTRawArray<NIntPoint>& imagePositions() const { return m_imagePositions; }
    const NTRawArray<NIntPoint>& textPositions() const { return m_textPositions; }
    const NTRawArray<NSize>& entrySizes() const { return m_entrySizes; }
    const NTRawArray<NSize>& textSizes() const { return m_textSizes; }
    const NTRawArray<NSize>& lines() const { return m_lines; }
    const NTRawArray<uint32_t>& lineEnds() const { return m_lineEnds; }
    // The entries bitmap's size of the last layout, in pixels.
    NIntSize entriesPixelSize() const { return m_entriesPixelSize; }

    NCallback<> dragWillStart;
    NCallback<> dragDidEnd;
    NCallback<unsigned long long> entryClicked;

protected:
    // The size of image i in pixels; (0, 0) without one.
    NSize imageSize(uint64_t index) const;
    // The colour of entry i's text, or null.
    NColor* textColorForEntry(uint64_t index) const;
    // Posts the image positions for the render side (detached: stored).
    void postImagePositions();
    void releaseViewport();
    void testClick();
    void replaceLabel(NSmartPtr<NWLabel>& slot, NWLabel* label);
    bool isDocked() const { return m_blockAlignment >= 9 && m_blockAlignment <= 12; }

    NSmartPtr<NArray> m_images;
    NSmartPtr<NArray> m_strings;
    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_defaultTextColor;
    NSmartPtr<NArray> m_textColors;
    _NLineBreakMode m_lineBreakMode = _NLineBreakMode(2);
    NSmartPtr<NBitmap> m_handlerNormalBitmap;
    NSmartPtr<NBitmap> m_handlerPushedBitmap;
    NSmartPtr<NGLSprite> m_handlerSprite;
    NSmartPtr<NWLabel> m_footer;
    NSmartPtr<NWLabel> m_header;
    NSmartPtr<NGLScrollRenderTree> m_scrollRenderTree;
    NSmartPtr<NGLTiledSprite> m_tiledSprite;
    NWLegendBlockAlignment m_blockAlignment = NWLegendBlockAlignment(7);
    int64_t m_columnCount = 0;
    int32_t m_orientation = 0;
    NPoint m_origin{0, 0};
    bool m_isRotated = false;
    NTRawArray<NIntPoint> m_imagePositions;
    NTRawArray<NIntPoint> m_drawnImagePositions;
    NTRawArray<NIntPoint> m_textPositions;
    NTRawArray<NSize> m_entrySizes;
    NTRawArray<NSize> m_lines;
    NTRawArray<uint32_t> m_lineEnds;
    NTRawArray<NSize> m_textSizes;
    NIntSize m_entriesPixelSize{0, 0};
    float m_maxSize = 200;
    float m_minimalEntriesPadding = 10;
    int32_t m_contentAlignment = 2;
    NSize m_labelConstraint{0, 0};
    NGLMargin m_scrollerPadding{0, 0, 0, 0};
    NGLMargin m_handlerMargin{0, 0, 0, 0};
    bool m_shouldAutodetectColumnCount = false;
    float m_imagesContentScale = 0;
    NRect m_collapsedFrame{{0, 0}, {0, 0}};
    bool m_mouseHeld = false;
    bool m_tapCandidate = false;
    NPoint m_tapPoint{0, 0};
    NSmartPtr<NColor> m_handlerNormalColor;
    NSmartPtr<NColor> m_handlerPushedColor;
    int32_t m_labelPosition = 0;
};
