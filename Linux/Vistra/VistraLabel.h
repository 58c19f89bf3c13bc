// A free label: a box of text that the chart draws (core NWLabel). Its
// object-valued properties (background, border colour, font, text colour,
// text) are mirrors: reading answers what was last set (or, for a wrapper
// over a core label somebody else made, what that label held when the
// wrapper was made); setting stores the mirror, then gives the converted
// value to the core label. The other properties read and write the core.
//
// Text wrapping, in the public numbering: 0 by words, 1 by characters,
// 2 clip, 3 truncate the head, 4 the tail, 5 the middle; a value above 5 is
// set as clip. Text alignment: 0 left, 1 right, 2 centre, 3 justified;
// another value is set, and a core value read, as centre.
//
// New label: system font of size 16, opaque black text, no text, wrapping
// 0, alignment 2, maximal width 0, opacity 1, no background or border
// colour. Margin and padding are written straight into the core and take
// effect at the chart's next layout.
//
// VistraTooltip (and VistraCallout) override every accessor to work on the
// chart's tooltip bubble. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraPlaced.h"

class NObject;

namespace vistra {

struct LabelAccess;
struct CaptionAccess;
struct AutoScrollLabelAccess;

class VISTRA_EXPORT VistraLabel : public VistraPlaced {
public:
    static std::shared_ptr<VistraLabel> create();

    VistraLabel();
    ~VistraLabel() override;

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

    virtual std::optional<Font> font() const { return m_font; }
    virtual void setFont(const std::optional<Font>& font);
    virtual std::optional<Color> textColor() const { return m_textColor; }
    virtual void setTextColor(const std::optional<Color>& color);
    virtual std::optional<std::string> text() const { return m_text; }
    virtual void setText(const std::optional<std::string>& text);
    virtual uint64_t textWrapping() const;
    virtual void setTextWrapping(uint64_t wrapping);
    virtual int64_t textAlignment() const;
    virtual void setTextAlignment(int64_t alignment);
    virtual float maxWidth() const;
    virtual void setMaxWidth(float width);

protected:
    // No core object yet: the subclass gives one with
    // createInternalsForObject3D.
    struct NoCoreObject {};
    explicit VistraLabel(NoCoreObject);
    // A wrapper over a core object that somebody else owns (the chart's
    // caption): the chart, then the core object.
    VistraLabel(const std::shared_ptr<Vistra>& chart, NObject* object3D);
    // Keeps the core object (releasing a previous one) and fills the five
    // mirrors from it.
    void createInternalsForObject3D(NObject* object3D);
    // The mirrors alone (the background and border colour are VistraPlaced's
    // own storage).
    void assignBackground(std::shared_ptr<VistraBrush> background)
    {
        VistraPlaced::setBackground(std::move(background));
    }
    void assignBorderColor(const std::optional<Color>& color) { VistraPlaced::setBorderColor(color); }
    void assignFont(const std::optional<Font>& font) { m_font = font; }
    void assignTextColor(const std::optional<Color>& color) { m_textColor = color; }
    void assignText(const std::optional<std::string>& text) { m_text = text; }

private:
    friend struct LabelAccess;
    friend struct CaptionAccess;
    friend struct AutoScrollLabelAccess;
    CoreRef<NObject> m_object3D;
    std::optional<Font> m_font;
    std::optional<Color> m_textColor;
    std::optional<std::string> m_text;
};

} // namespace vistra
