// A drop-down selector built on the button. Closed, it shows the selected
// entry's text in a title label over a face drawn as three slices of the
// button's current state texture (left cap, one stretched column, right
// cap; the cap ratio splits the texture). Pushing it opens the list of
// entries below it, drawn in the overlay so that it lies above everything
// else, and takes the pointer; choosing an entry selects it, closes the
// list, gives the pointer back and fires selectionCallback. The list is
// moved left when it would leave the screen on the right.
//
// Every entry is a button whose normal look (background colour, the
// label's text colour) and highlighted look (selection colour, background
// colour as text) the combobox draws itself, each into a bitmap of its
// own. A change of frame, content scale or font scale closes the list and
// ends the pointer tracking the list held.
//
// The selected index must name an entry button; others are ignored. When
// the entries shrink below the selected index, the title shows nothing.
//
// Properties (keys 35 to 37; others go to NGLButton; null: empty, 0, false):
//   35 entries (NArray of NString)   36 selected index (NNumber int)
//   37 entries shown (NNumber bool)
#pragma once

#include <cstdint>

#include "NArray.h"
#include "NCallback.h"
#include "NColor.h"
#include "NGLButton.h"
#include "NGLModel.h"
#include "NGLTextLabel.h"

N_DECLARE_CLASSNAME(NGLCombobox);

enum : int32_t {
    NGLComboboxEntriesPropKey = 35,
    NGLComboboxSelectedIndexPropKey = 36,
    NGLComboboxEntriesShownPropKey = 37,
};

class NGLCombobox : public NInherits<NGLCombobox, NGLButton, NGLCombobox_className> {
public:
    NGLCombobox();
    // Disconnects the entries, which the overlay may still hold.
    ~NGLCombobox() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Also makes the title label and the entries container.
    void setRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    void setContentScaleNonatomic(float scale) override;
    void setFontScaleNonatomic(float scale) override;
    void setFrameNonatomic(const NRect& frame) override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    bool hitWithTabletEvent(NGLTabletEvent* event) const override;
    void handleMouseEvent(NGLMouseEvent* event) override;
    void handleTabletEvent(NGLTabletEvent* event) override;
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    // The button's, then the list opens or closes and the pointer follows.
    void pushedAction() override;
    void setNormalBitmapNonatomic(NBitmap* bitmap, bool on) override;
    void setPushedBitmapNonatomic(NBitmap* bitmap, bool on) override;
    void setDisabledBitmapNonatomic(NBitmap* bitmap, bool on) override;
    void setHoverBitmapNonatomic(NBitmap* bitmap, bool on) override;

    // ------------------------------------------------------- any thread
    NSmartPtr<NArray> entries() const;
    void setEntries(NArray* entries);
    int32_t selectedIndex() const;
    void setSelectedIndex(int32_t index);
    bool entriesShown() const;
    // Also adds the entries container to the overlay, or takes it out.
    void setEntriesShown(bool shown);

    // ------------------------------------------------------ render side
    void setSelectedIndexNonatomic(int32_t index);
    void setEntriesShownNonatomic(bool shown);
    void generateModelNonatomic(const NIntSize& frameSize, const NIntSize& textureSize);
    NGLTextLabel* titleLabel() const { return m_titleLabel; }
    NGLSceneObject* entriesContainer() const { return m_entriesContainer; }
    // The entry button i of the container; null outside the list.
    NGLButton* entryButtonNonatomic(uint64_t index) const;
    uint64_t entryButtonCountNonatomic() const;
    int32_t selectedIndexNonatomic() const { return m_selectedIndex; }
    bool entriesShownNonatomic() const { return m_entriesShown; }
    float capRatio() const { return m_capRatio; }
    void setCapRatio(float ratio) { m_capRatio = ratio; }

    NCallback<NSmartPtr<NGLCombobox>> selectionCallback;

private:
    void recreateButtons();
    void entrySelected(NSmartPtr<NGLControl> control);
    void entrySelectionCancelled(NSmartPtr<NGLControl> control);
    void closeAfterChange();
    void drawEntries(float contentScale, double width, double height);
    // Hovers the entry at the location (phase began or changed).
    void hoverEntry(NGLButton* entry, const NPoint& location);

    NSmartPtr<NGLTextLabel> m_titleLabel;
    NSmartPtr<NArray> m_entries;
    NSmartPtr<NColor> m_backgroundColor;
    NSmartPtr<NColor> m_selectionColor;
    int32_t m_selectedIndex = 0;
    bool m_titleNeedsRedraw = false;
    bool m_entriesNeedRedraw = false;
    bool m_entriesShown = false;
    NSmartPtr<NGLButton> m_hoveredEntry;
    NSmartPtr<NGLSceneObject> m_entriesContainer;
    NIntSize m_modelFrameSize{0, 0};
    NIntSize m_modelTextureSize{0, 0};
    float m_capRatio = 0.5f;
};
