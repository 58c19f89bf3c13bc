// The label that tells the user that automatic scrolling of a streaming
// chart went on or off: it shows the on or the off text, fading in over
// the fade time, stays for the visible time, and fades out (0.25 s and
// 1 s for a new label). Nothing shows without both texts. A label
// (VistraLabel) otherwise; the texts are mirrors like its text. Main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VistraExport.h"
#include "VistraLabel.h"

namespace vistra {

class VISTRA_EXPORT VistraAutoScrollLabel : public VistraLabel {
public:
    static std::shared_ptr<VistraAutoScrollLabel> create();
    VistraAutoScrollLabel();
    ~VistraAutoScrollLabel() override;

    const std::optional<std::string>& onText() const { return m_onText; }
    void setOnText(const std::optional<std::string>& text);
    const std::optional<std::string>& offText() const { return m_offText; }
    void setOffText(const std::optional<std::string>& text);
    // Seconds.
    float fadeTime() const;
    void setFadeTime(float seconds);
    float visibleTime() const;
    void setVisibleTime(float seconds);

private:
    std::optional<std::string> m_onText;
    std::optional<std::string> m_offText;
};

} // namespace vistra
