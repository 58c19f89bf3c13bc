// The chart's legend, made by the chart at creation: a scrolling list of
// the series' entries. A click on an entry reaches the legend's delegate
// with the series of that entry.
//
// Most numeric properties are read and written straight in the core
// legend; object-valued ones (brush, colours, font, labels) keep a mirror
// that the getter answers. The scroll-bar knob and the drag handle of a
// docked legend (block alignments 9 to 12) are pictures the core makes from
// colours; while the core legend has no render manager (a scale legend not
// yet in a chart) the wrapper remembers that they are due and asks again
// when it gets a chart. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "VistraCoreRef.h"
#include "VistraLabel.h"
#include "VistraPlaced.h"
#include "VistraTypes.h"

class NWScrollLegend;

namespace vistra {

class VistraLegend;
class VistraSeries;
struct LegendAccess;

class VISTRA_EXPORT VistraLegendDelegate {
public:
    virtual ~VistraLegendDelegate();
    virtual void legendDelegateSeriesClickedInLegend(const std::shared_ptr<VistraSeries>& series, VistraLegend& legend);
};

class VISTRA_EXPORT VistraLegend : public VistraPlaced {
public:
    // Made by the chart around its core legend.
    VistraLegend(const std::shared_ptr<Vistra>& chart, NWScrollLegend* legend3D);
    ~VistraLegend() override;

    bool visible() const override;
    void setVisible(bool visible) override;
    void setBackground(std::shared_ptr<VistraBrush> background) override;
    void setBorderColor(const std::optional<Color>& color) override;
    float borderRadius() const override;
    void setBorderRadius(float radius) override;
    float borderThickness() const override;
    void setBorderThickness(float thickness) override;
    VistraMargin margin() const override;
    void setMargin(const VistraMargin& margin) override;
    VistraMargin padding() const override;
    void setPadding(const VistraMargin& padding) override;
    float opacity() const override;
    void setOpacity(float opacity) override;

    std::optional<Font> font() const { return m_font; }
    void setFont(const std::optional<Font>& font);
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<Color>& color);
    // 0 words, 1 characters, 2 clip, 3 head, 4 tail, 5 middle; others clip.
    uint64_t lineBreakMode() const;
    void setLineBreakMode(uint64_t mode);

    // The label leaving loses its chart before the new one gets the
    // legend's.
    std::shared_ptr<VistraLabel> footer() const { return m_footer; }
    void setFooter(std::shared_ptr<VistraLabel> footer);
    std::shared_ptr<VistraLabel> header() const { return m_header; }
    void setHeader(std::shared_ptr<VistraLabel> header);

    // Where the chart places the legend; 9 to 12 dock it to an edge with a
    // drag handle. Setting it makes the handle pictures again.
    int64_t blockAlignment() const;
    void setBlockAlignment(int64_t alignment);
    int64_t contentAlignment() const;
    void setContentAlignment(int64_t alignment);
    int64_t columnCount() const;
    void setColumnCount(int64_t count);
    bool shouldAutodetectColumnCount() const;
    void setShouldAutodetectColumnCount(bool detect);
    float maxSize() const;
    void setMaxSize(float size);
    float minimalEntriesPadding() const;
    void setMinimalEntriesPadding(float padding);
    VistraMargin scrollerPadding() const;
    void setScrollerPadding(const VistraMargin& padding);
    int64_t orientation() const;
    void setOrientation(int64_t orientation);
    Point2D origin() const;
    void setOrigin(Point2D origin);
    bool userInteractionsEnabled() const;
    void setUserInteractionsEnabled(bool enabled);
    int64_t labelPosition() const;
    void setLabelPosition(int64_t position);

    // The knob's colour; (0.65, 0.65, 0.65, 0.784) at first.
    std::optional<Color> scrollBarColor() const { return m_scrollBarColor; }
    void setScrollBarColor(const std::optional<Color>& color);
    // The handle's colours at rest and pressed; (0.329, 0.329, 0.329, 1) and
    // (0.51, 0.51, 0.51, 1) at first.
    std::optional<Color> handlerNormalColor() const { return m_handlerNormalColor; }
    std::optional<Color> handlerPushedColor() const { return m_handlerPushedColor; }
    void setHandlerColors(const std::optional<Color>& normal, const std::optional<Color>& pushed);
    // Pictures of the application's own for the handle; the colours above
    // stay as they are, and the next alignment or colour change makes the
    // pictures from them again.
    void setHandlerImages(const std::optional<Image>& normal, const std::optional<Image>& pushed);

    // The legend's frame with y measured from the top of the screen; only
    // for a legend that is part of a chart (else all zero).
    Rect2D frame() const;

    // Also makes the pictures that were due.
    void setChart(const std::shared_ptr<Vistra>& chart) override;

    // Held weakly.
    std::shared_ptr<VistraLegendDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VistraLegendDelegate>& delegate) { m_delegate = delegate; }

protected:
    // A legend of a subclass, which gives its core legend with set3DLegend.
    VistraLegend();
    // The set-up of every legend around its core legend.
    void set3DLegend(NWScrollLegend* legend3D);

private:
    void generateScrollBarBitmap();
    void generateHandlerBitmaps();

    friend struct LegendAccess;
    CoreRef<NWScrollLegend> m_legend3D;
    std::optional<Font> m_font;
    std::optional<Color> m_textColor;
    std::shared_ptr<VistraLabel> m_footer;
    std::shared_ptr<VistraLabel> m_header;
    std::optional<Color> m_scrollBarColor;
    std::optional<Color> m_handlerNormalColor;
    std::optional<Color> m_handlerPushedColor;
    bool m_needsGenScrollBarBitmaps = false;
    bool m_needsGenHandlerBitmaps = false;
    std::weak_ptr<VistraLegendDelegate> m_delegate;
};

} // namespace vistra
