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
// Docked legends: the picture holds only the background; a border becomes
// one line along the edge towards the chart (NWScrollLegendLine). The drag
// handle pulls the legend out: while the pulled extent stays below what
// the content needs (at most half the screen) the legend follows the
// pointer; past it, the overshoot shows at 1 - 1/1.7 of the pointer's
// movement and never more than 50 points; narrower than the chart's frame
// it keeps the chart's frame. A release past the need settles at the need
// in 0.25 s; below it, a release right after a move towards closing
// settles back at the chart's frame, one after a move towards opening
// stays where it is.
//
// Image refresh: once the entries are drawn their image positions reach
// the render side (key 22); later, redrawImages posts the current images
// (key 23), which are drawn over the shown bitmap at those positions and
// uploaded again tile by tile, only the tiles they touch. The first images
// posted after each full drawing are not drawn (the drawing has them).
//
// Properties (keys 22 and 23; others go to NGLView):
//   22 the image positions last drawn (NWIntPointRawArrayValue; null:
//      forgotten); either way the next images are not drawn
//   23 the images to draw over the shown bitmap (NArray)
#pragma once

#include <cstdint>

#include "NArray.h"
#include "NCallback.h"
#include "NFont.h"
#include "NGLEvent.h"
#include "NGLSprite.h"
#include "NGLTypes.h"
#include "NTRawArray.h"
#include "NWLabel.h"
#include "NWPlaced.h"
#include "NWScrollRenderTree.h"
#include "NWTiledSprite.h"

class NBitmapCanvas;
class NWScrollLegendLine;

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
    NWScrollLegendImagesPropKey = 23,
};

class NWScrollLegend : public NInherits<NWScrollLegend, NWPlaced, NWScrollLegend_className> {
public:
    NWScrollLegend();
    ~NWScrollLegend() override;

    bool setValueForProp(NObject* value, int key) override;
    // The legend's own flag, and the same call to its viewport, a separate
    // renderer that must follow the legend's visibility.
    void setVisibleNonatomic(bool visible) override;
    void setVisibleInternalNonatomic(bool visible) override;
    // The legend's flag, passed on to the viewport.
    void setUserInteractionsEnabled(bool enabled) override;
    // The scene object's scale; pictures made from colours are made again
    // at the new scale.
    void setContentScale(float scale) override;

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
    // A dot of the colour, n x n pixels with n = trunc(3 x content scale),
    // as both scroll-bar pictures of the viewport; the colour is kept to
    // follow the content scale. Nothing without a render manager.
    void generateScrollBarBitmap(NColor* color);
    // Both scroll-bar pictures; unless kept, the colour is forgotten.
    void setScrollBarBitmap(NBitmap* bitmap, bool keepColor);
    NColor* scrollBarColor() const { return m_scrollBarColor.get(); }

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
    // The sprite's own frame (no redraw).
    void setFrameNonatomic(const NRect& frame) override;
    // The handle and the labels for a legend frame: at once for a duration
    // of 0, else animated over that many seconds.
    void positionHandler(const NRect& frame, float duration);
    void positionHeaderAndFooter(const NRect& frame, float duration);
    void positionStuff(const NRect& frame, float duration);
    // Draws the viewport last: removed from the renderers and added again.
    void bringToFront();
    // Docked legends only: the left button presses, moves and releases.
    void handleMouseEvent(NGLMouseEvent* event) override;
    // Docked legends only: an event of exactly one touch.
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;
    // A press, move or release at a point of the legend's plane. A press
    // on the handle zone drags the legend open; any other press that stays
    // within its whole point and is released on an entry's image or text
    // fires entryClicked with the entry's index.
    void handleTouch(const NPoint& point, NGLEventPhase phase);
    // Whether a press at the point (frame: the legend's) is on the handle.
    bool shouldStartDragging(const NPoint& point, const NRect& frame) const;
    // The legend's frame for the pointer at this point of a drag; sets
    // where the legend settles and whether it will.
    NRect dragFrame(const NPoint& point);
    NRect collapsedFrame() const { return m_collapsedFrame; }
    NRect targetFrame() const { return m_targetFrame; }
    bool isDragging() const { return m_dragging; }
    NWScrollRenderTree* scrollRenderTree() const { return m_scrollRenderTree.get(); }
    NWTiledSprite* tiledSprite() const { return m_tiledSprite.get(); }
    NWScrollLegendLine* legendLine() const { return m_legendLine.get(); }

    // ----------------------------------------------------- image refresh
    // Drops the images still pending and posts the current ones (key 23).
    void redrawImages();
    // Render side: draws the images over the shown bitmap at the drawn
    // positions and uploads the tiles they touch. Nothing without images,
    // before the first images after a full drawing, with fewer drawn
    // positions than images or without a shown bitmap.
    void redrawImagesNonatomic(NArray* images);
    bool imagesReadyNonatomic() const { return m_imagesReady; }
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
    // The background only; a border becomes the legend line.
    void drawDocked(const NRect& rect, NBitmapCanvas* canvas);
    // The screen rectangle of the render manager's overlay.
    NRect screenRect() const;
    // Posts the sprite's frame at once, or animates it from its current one.
    void placeSprite(NGLSprite* sprite, const NRect& frame, float duration);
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
    NSmartPtr<NWScrollRenderTree> m_scrollRenderTree;
    NSmartPtr<NWTiledSprite> m_tiledSprite;
    NSmartPtr<NWScrollLegendLine> m_legendLine;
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
    bool m_imagesReady = false;
    bool m_dragging = false;
    bool m_settle = false;
    NRect m_dragStartFrame{{0, 0}, {0, 0}};
    NRect m_targetFrame{{0, 0}, {0, 0}};
    NPoint m_dragStartPoint{0, 0};
    NPoint m_lastDragPoint{0, 0};
    NPoint m_pivot{0, 0};
    NRect m_collapsedFrame{{0, 0}, {0, 0}};
    bool m_mouseHeld = false;
    bool m_tapCandidate = false;
    NPoint m_tapPoint{0, 0};
    NSmartPtr<NColor> m_handlerNormalColor;
    NSmartPtr<NColor> m_handlerPushedColor;
    NSmartPtr<NColor> m_scrollBarColor;
    int32_t m_labelPosition = 0;
};
