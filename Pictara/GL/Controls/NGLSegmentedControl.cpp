/*
 * Implements a row of buttons that can act as a group, and a toolbar that reveals an indicator
 * when its items overflow. The segmented control owns its buttons through an array and also adds
 * them as sub-objects, so both lists have to change together. A push arrives in buttonPushed,
 * which settles the other segments before telling listeners. The toolbar hides its indicator
 * around measuring and layout, then shows it again only if the box layouter reports an overflow.
 */
#include "NGLSegmentedControl.h"

#include <algorithm>

#include "NGLEvent.h"
#include "NGLLayouter.h"
#include "NGLRenderManager.h"
#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NGLSegmentedControl);
N_DEFINE_CLASSNAME(NGLToolbar);

// ---------------------------------------------------- NGLSegmentedControl

NGLSegmentedControl::~NGLSegmentedControl()
{
    for (int64_t k = 0; k < segmentsCount(); ++k)
        buttonForIndex(k)->pushedCallback.disconnect(this);
}

void NGLSegmentedControl::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
}

NGLContentSize NGLSegmentedControl::calculateContentSize()
{
    NGLContentSize size = NGLSceneObject::calculateContentSize();
    double width = 0, height = 0;
    // The array is created on the first valid setSegmentsCount call, so it may still be null here.
    uint64_t count = m_buttons ? m_buttons->count() : 0;
    for (uint64_t k = 0; k < count; ++k) {
        NIntSize bitmap = NQueryClass<NGLButton>(m_buttons->objectAtIndexNR(k))->bitmapSize();
        width += double(bitmap.width);
        height = std::max(height, double(bitmap.height));
    }
    // Width and height are replaced independently, so a size set on one axis survives. Buttons of
    // 40 x 20 and 60 x 30 give 100 x 30 when both are zero.
    if (size.width == 0)
        size.width = width;
    if (size.height == 0)
        size.height = height;
    return size;
}

void NGLSegmentedControl::setFrameNonatomic(const NRect& frame)
{
    NGLSprite::setFrameNonatomic(frame);
    uint64_t count = m_buttons ? m_buttons->count() : 0;
    double x = 0;
    for (uint64_t k = 0; k < count; ++k) {
        NGLButton* button = NQueryClass<NGLButton>(m_buttons->objectAtIndexNR(k));
        NIntSize size = button->bitmapSizeNonatomic();
        // Segment frames are relative to the control, so the first starts at 0 whatever the
        // control's own origin. They keep their bitmap sizes and do not stretch to the frame:
        // widths of 40 and 60 give x = 0 and 40.
        button->setFrameNonatomic(NRect{{double(NTruncateToInt64(x)), 0}, {double(size.width), double(size.height)}});
        x += double(size.width);
    }
}

void NGLSegmentedControl::setSegmentsCount(int64_t count)
{
    if (count < 0) {
        NModuleLog("GLSegmentedControl", this, NLogLevelWarning,
                   "NGLSegmentedControl: segment count %lld below 0 ignored", (long long)count);
        return;
    }
    if (!m_buttons)
        m_buttons = NMutableArray::mutableArray();
    int64_t current = int64_t(m_buttons->count());
    if (count < current) {
        // The sub-objects go first, because the buttons are looked up through the array that is
        // cut afterwards. Going from 5 segments to 3 removes buttons 4 and 3, then the range of 2
        // starting at 3.
        for (int64_t k = current - 1; k >= count; --k)
            removeSubObject(NQueryClass<NGLButton>(m_buttons->objectAtIndexNR(uint64_t(k))));
        m_buttons->removeObjectsInRange(NRange{uint64_t(count), uint64_t(current - count)});
        return;
    }
    // An unchanged count falls through to here and the loop does not run. Existing buttons keep
    // their index, and new ones take the current group mode because setIsActionGroup only reaches
    // buttons that already exist.
    for (int64_t k = current; k < count; ++k) {
        NSmartPtr<NGLButton> button = m_renderManager->createDefaultGLObject<NGLButton>();
        button->setIsOnOff(m_isActionGroup);
        button->pushedCallback.connect(this, &NGLSegmentedControl::buttonPushed);
        m_buttons->addObject(button);
        addSubObject(button);
    }
}

int64_t NGLSegmentedControl::segmentsCount() const { return m_buttons ? int64_t(m_buttons->count()) : 0; }

NGLButton* NGLSegmentedControl::buttonForIndex(int64_t index) const
{
    if (!m_buttons || index < 0 || uint64_t(index) >= m_buttons->count())
        return nullptr;
    return NQueryClass<NGLButton>(m_buttons->objectAtIndexNR(uint64_t(index)));
}

void NGLSegmentedControl::setIsActionGroup(bool actionGroup)
{
    m_isActionGroup = actionGroup;
    for (int64_t k = 0; k < segmentsCount(); ++k)
        buttonForIndex(k)->setIsOnOff(actionGroup);
}

void NGLSegmentedControl::setActiveButtonIndex(int64_t index)
{
    // An index out of range leaves the group as it is instead of turning every segment off.
    if (!m_isActionGroup || !buttonForIndex(index))
        return;
    for (int64_t k = 0; k < segmentsCount(); ++k)
        buttonForIndex(k)->setIsOn(k == index);
}

void NGLSegmentedControl::buttonPushed(NSmartPtr<NGLControl> control)
{
    // The callback hands over only the control, so its index is searched for. A button that is not
    // in the row leaves -1 and the push is dropped.
    int64_t index = -1;
    for (int64_t k = 0; k < segmentsCount(); ++k)
        if (buttonForIndex(k) == control.get())
            index = k;
    if (index < 0)
        return;
    // The pushed segment's own state is left alone; only the others are turned off. This happens
    // before the callback, so a listener finds the rest of the group already off.
    if (m_isActionGroup)
        for (int64_t k = 0; k < segmentsCount(); ++k)
            if (k != index)
                buttonForIndex(k)->setIsOn(false);
    segmentPushedCallback.perform(NSmartPtr<NGLButton>(buttonForIndex(index)), (long long)index);
}

// ------------------------------------------------------------- NGLToolbar

NGLToolbar::~NGLToolbar() = default;

NGLContentSize NGLToolbar::calculateContentSize()
{
    if (!m_moreIndicator)
        return NGLSprite::calculateContentSize();
    // The indicator is hidden while the base class measures, so that it adds nothing to the size,
    // and then gets its earlier visibility back.
    bool wasVisible = m_moreIndicator->visible();
    m_moreIndicator->setVisible(false);
    NGLContentSize size = NGLSprite::calculateContentSize();
    m_moreIndicator->setVisible(wasVisible);
    return size;
}

void NGLToolbar::handleMouseEvent(NGLMouseEvent*) {}

void NGLToolbar::handleTabletEvent(NGLTabletEvent*) {}

void NGLToolbar::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (NGLTapEvent* tap = NQueryClass<NGLTapEvent>(event); tap && tap->tapCount() == 2)
        doubleTapCallback.perform(NSmartPtr<NGLToolbar>(this));
}

void NGLToolbar::layoutSubObjects()
{
    // The earlier visibility is kept so that the callback below fires on a change only, not on
    // every layout. Hiding the indicator first keeps it out of the layout of the items.
    bool wasVisible = false;
    if (m_moreIndicator) {
        wasVisible = m_moreIndicator->visible();
        m_moreIndicator->setVisible(false);
    }
    NGLSprite::layoutSubObjects();
    if (!layouter() || !m_moreIndicator)
        return;
    NGLLayouterBox* box = NQueryClass<NGLLayouterBox>(layouter());
    if (box && box->overflowed()) {
        NGLContentSize indicator = m_moreIndicator->contentSize();
        NGLBoundingBox bounds = boundingBox();
        // Right-aligned and centred in whole units: in bounds of 300 x 40 an indicator of 24 x 16
        // lands at x = 276, y = 12.
        m_moreIndicator->setFrame(
            NRect{{double(NTruncateToInt64(bounds.width - indicator.width)),
                   double(NTruncateToInt64((bounds.height - indicator.height) / 2))},
                  {double(NTruncateToInt64(indicator.width)), double(NTruncateToInt64(indicator.height))}});
        m_moreIndicator->setVisible(true);
        if (!wasVisible)
            moreIndicatorCallback.perform(NSmartPtr<NGLToolbar>(this), true);
    } else if (wasVisible) {
        moreIndicatorCallback.perform(NSmartPtr<NGLToolbar>(this), false);
    }
}

NGLReservedSize NGLToolbar::reservedSize() const
{
    NGLReservedSize reserved;
    if (m_moreIndicator) {
        NGLContentSize size = m_moreIndicator->contentSize();
        // Fractions are cut off, as they are for the indicator's frame in layoutSubObjects, so a
        // width of 24.8 reserves 24.
        reserved.width = int64_t(size.width);
        reserved.height = int64_t(size.height);
        reserved.depth = int64_t(size.depth);
    }
    return reserved;
}

void NGLToolbar::setMoreIndicator(NGLSprite* indicator)
{
    // The old indicator leaves the sub-objects while the member still holds it. Passing null just
    // removes it.
    if (m_moreIndicator)
        removeSubObject(m_moreIndicator);
    m_moreIndicator = indicator;
    if (indicator) {
        // Hidden before it is added, so it cannot appear without a frame; layoutSubObjects places
        // it and then shows it.
        indicator->setVisibleNonatomic(false);
        addSubObject(indicator);
    }
}
