/*
 * Arranges the sprites under a scene object and works out how much space that object needs for
 * them. The queue and the stack first measure their items through itemsOf, total the fixed sizes,
 * share what is left among the stretching items, and then set the frames in sub-object order. In a
 * size's flags, index 0 marks an item that stretches in width and index 1 one that stretches in
 * height. Positions are relative to the parent, with y growing upwards. The queue runs left to
 * right within margins; the stack runs from the top down without margins or spacing.
 */
#include "NGLLayouter.h"

#include <algorithm>
#include <vector>

#include "NDebug.h"
#include "NGLSceneObject.h"
#include "NGLSprite.h"

N_DEFINE_CLASSNAME(NGLLayouter);
N_DEFINE_CLASSNAME(NGLLayouterSameAsParent);
N_DEFINE_CLASSNAME(NGLLayouterBox);
N_DEFINE_CLASSNAME(NGLLayouterQueue);
N_DEFINE_CLASSNAME(NGLLayouterStack);

namespace {

// One item of a row or a pile, as measured before placing.
struct Item {
    // Not owned: valid only while the object keeps its sub-objects.
    NGLSprite* sprite;
    NGLContentSize size;
};

// The sprite sub-objects of the object, asserting that every one (that is
// visible, when only those count) is a sprite.
std::vector<Item> itemsOf(NGLSceneObject* object, bool visibleOnly, const char* message)
{
    std::vector<Item> items;
    NSmartPtr<NArray> children = object->subObjects();
    uint64_t count = children ? children->count() : 0;
    for (uint64_t k = 0; k < count; ++k) {
        NGLSceneObject* child = NQueryClass<NGLSceneObject>(children->objectAtIndexNR(k));
        // A sub-object that is no scene object is passed over when only visible ones count;
        // otherwise it fails the assertion below.
        if (visibleOnly && (!child || !child->visible()))
            continue;
        NGLSprite* sprite = NQueryClass<NGLSprite>(child);
        NAssert(sprite != nullptr, "%s", message);
        items.push_back(Item{sprite, sprite->contentSize()});
    }
    return items;
}

NRect truncatedRect(double x, double y, double width, double height)
{
    // Position and size are truncated separately, so x 10.6 with width 20.6 becomes 10 and 20, and
    // the right edge lands on 30 although the sum was 31.2.
    return NRect{{double(NTruncateToInt64(x)), double(NTruncateToInt64(y))},
                 {double(NTruncateToInt64(width)), double(NTruncateToInt64(height))}};
}

double naturalWidth(const NGLContentSize& size) { return std::max(size.width, size.minWidth); }
// An item without a minimum width cannot be compressed, so its natural width is its minimum.
double minimalWidth(const NGLContentSize& size) { return size.minWidth > 0 ? size.minWidth : naturalWidth(size); }

} // namespace

// ------------------------------------------------------------ NGLLayouter

void NGLLayouter::layoutSubObjectsOfObject(NGLSceneObject*) {}

NGLContentSize NGLLayouter::calculateContentSizeForObject(NGLSceneObject*) { return NGLContentSize(); }

void NGLLayouter::constrainObjectMinMaxSize(NGLSceneObject* object, NGLContentSize& size) const
{
    double* values[3] = {&size.width, &size.height, &size.depth};
    for (int i = 0; i < 3; ++i) {
        // Zero or less means no limit. The maximum is applied last and wins a conflict: a value of
        // 50 with minimum 100 and maximum 80 becomes 100, then 80.
        double minimum = object->minimumSize()[i], maximum = object->maximumSize()[i];
        if (minimum > 0 && minimum > *values[i])
            *values[i] = minimum;
        if (maximum > 0 && maximum < *values[i])
            *values[i] = maximum;
    }
}

// ------------------------------------------------ NGLLayouterSameAsParent

void NGLLayouterSameAsParent::layoutSubObjectsOfObject(NGLSceneObject* object)
{
    NGLSprite* parent = NQueryClass<NGLSprite>(object);
    NAssert(parent != nullptr,
            "NGLLayouterSameAsParent only allowed for 2D interface components inherited of NGLSprite");
    NRect frame = parent->frame();
    NSmartPtr<NArray> children = object->subObjects();
    uint64_t count = children ? children->count() : 0;
    // Each sprite fills the parent from its origin, hidden ones included; other sub-objects are
    // left alone.
    for (uint64_t k = 0; k < count; ++k)
        if (NGLSprite* sprite = NQueryClass<NGLSprite>(children->objectAtIndexNR(k)))
            sprite->setFrame(NRect{{0, 0}, frame.size});
}

// ------------------------------------------------------- NGLLayouterQueue

void NGLLayouterQueue::layoutSubObjectsOfObject(NGLSceneObject* object)
{
    NGLSprite* parent = NQueryClass<NGLSprite>(object);
    NAssert(parent != nullptr, NGL_LAYOUTER_QUEUE_MESSAGE);
    m_overflowed = false;
    std::vector<Item> items = itemsOf(object, true, NGL_LAYOUTER_QUEUE_MESSAGE);

    // Two totals for the row: at full widths, and with every item at its minimum. Stretching items
    // add no width to either, only their spacing.
    double natural = 0, minimal = 0;
    int64_t stretchCount = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        const NGLContentSize& size = items[k].size;
        if (size.flags[0]) {
            ++stretchCount;
        } else {
            natural += naturalWidth(size);
            minimal += minimalWidth(size);
        }
        if (k > 0) {
            natural += m_spacing;
            minimal += m_spacing;
        }
    }

    NRect frame = parent->frame();
    double room = frame.size.width - m_margin.left - m_margin.right;
    double across = frame.size.height - m_margin.bottom - m_margin.top;

    bool compressed = natural > room;
    // Even the minimum widths do not fit. The reserved width is taken off the room, and items are
    // then dropped from the end of the totals until the rest fits. Three items of minimum 50 with
    // spacing 10 need 170; with a room of 140 and 20 reserved, dropping the last one leaves 110,
    // which fits into 120. Only the totals change here: the placing loop still visits each item.
    if (minimal > room) {
        room -= double(object->reservedSize().width);
        m_overflowed = true;
        for (size_t k = items.size(); k-- > 0 && minimal > room;) {
            const NGLContentSize& size = items[k].size;
            if (size.flags[0]) {
                --stretchCount;
            } else {
                natural -= naturalWidth(size);
                minimal -= minimalWidth(size);
            }
            if (k > 0) {
                natural -= m_spacing;
                minimal -= m_spacing;
            }
        }
        // Both sides have changed, so the remaining items may now fit at full width.
        compressed = natural > room;
    }

    // A room of 300 with 180 taken by fixed items and spacing gives two stretching items 60 each.
    // When nothing is left they get 0, not a negative width.
    double stretchWidth = stretchCount > 0 ? std::max(0.0, (room - natural) / double(stretchCount)) : 0;
    double x = m_margin.left;
    // The row's width if all items still to be placed stay at their minimum; the slack up to room
    // is handed out from the left.
    double running = minimal;
    for (size_t k = 0; k < items.size(); ++k) {
        const NGLContentSize& size = items[k].size;
        if (k > 0)
            x += m_spacing;
        double width = size.width;
        if (compressed && size.minWidth > 0) {
            // Items get their full width while the slack lasts, the next one gets the remainder,
            // and later ones stay at their minimum. Two items of width 120 and minimum 60 in a
            // room of 200 start with running at 120: the first takes 120 and raises it to 180, the
            // second gets 60 + 20 = 80.
            if (running - size.minWidth + size.width < room) {
                running += size.width - size.minWidth;
            } else {
                width = size.minWidth + (room - running);
                running = room;
            }
        } else if (size.flags[0]) {
            width = stretchWidth;
        }
        double height = size.flags[1] ? across : size.height;
        double y = m_margin.bottom;
        // 4 aligns to the top and 0 centres; any other value leaves the item on the bottom margin.
        if (m_alignment == 4)
            y += across - height;
        else if (m_alignment == 0)
            y += (across - height) / 2;
        NGLSprite* sprite = items[k].sprite;
        // Room is already reduced by the reserved width if the row overflowed, so items reaching
        // into that space are hidden too. If hiding is off, they are placed beyond the limit.
        if (x + width > room + m_margin.left && m_hideOverflowingItems) {
            sprite->setVisibleInternal(false);
        } else {
            sprite->setFrame(truncatedRect(x, y, width, height));
            sprite->setVisibleInternal(true);
        }
        // Advances past a hidden item as well, so the items after it do not move into its place.
        x += width;
    }
}

NGLContentSize NGLLayouterQueue::calculateContentSizeForObject(NGLSceneObject* object)
{
    NGLContentSize result;
    for (int i = 0; i < 3; ++i)
        result.flags[i] = object->layoutFlag(i);
    std::vector<Item> items = itemsOf(object, true, NGL_LAYOUTER_QUEUE_MESSAGE);
    for (size_t k = 0; k < items.size(); ++k) {
        const NGLContentSize& size = items[k].size;
        double width = size.width + (k > 0 ? m_spacing : 0);
        result.width += width;
        result.minWidth += size.minWidth > 0 ? size.minWidth : width;
        result.height = std::max(result.height, size.height);
        result.minHeight = std::max(result.minHeight, size.minHeight);
        result.flags[0] = result.flags[0] || size.flags[0];
        result.flags[1] = result.flags[1] || size.flags[1];
    }
    // Limits apply to the content without margins: a maximum width of 100 with margins of 10 on
    // both sides gives 120.
    constrainObjectMinMaxSize(object, result);
    result.width += m_margin.left + m_margin.right;
    result.minWidth += m_margin.left + m_margin.right;
    result.height += m_margin.bottom + m_margin.top;
    result.minHeight += m_margin.bottom + m_margin.top;
    return result;
}

// ------------------------------------------------------- NGLLayouterStack

void NGLLayouterStack::layoutSubObjectsOfObject(NGLSceneObject* object)
{
    NGLSprite* parent = NQueryClass<NGLSprite>(object);
    NAssert(parent != nullptr, NGL_LAYOUTER_STACK_MESSAGE);
    // Hidden sub-objects count as well, so a hidden item keeps its place in the pile.
    std::vector<Item> items = itemsOf(object, false, NGL_LAYOUTER_STACK_MESSAGE);
    NRect frame = parent->frame();
    double fixed = 0;
    int64_t stretchCount = 0;
    for (const Item& item : items) {
        if (item.size.flags[1])
            ++stretchCount;
        else
            fixed += item.size.height;
    }
    // Fixed items taller than the frame leave the stretching ones nothing,
    // never a negative height.
    double stretchHeight = stretchCount > 0 ? std::max(0.0, (frame.size.height - fixed) / double(stretchCount)) : 0;
    double consumed = 0;
    for (const Item& item : items) {
        double width = item.size.flags[0] ? frame.size.width : item.size.width;
        double height = item.size.flags[1] ? stretchHeight : item.size.height;
        double x = 0;
        // 2 aligns to the right and 0 centres; any other value keeps the item at the left edge.
        if (m_alignment == 2)
            x = frame.size.width - width;
        else if (m_alignment == 0)
            x = (frame.size.width - width) / 2;
        // The first item goes to the top: in a frame 100 high, items of 30 and 20 get y 70 and 50.
        double y = frame.size.height - consumed - height;
        item.sprite->setFrame(truncatedRect(x, y, width, height));
        consumed += height;
    }
}

NGLContentSize NGLLayouterStack::calculateContentSizeForObject(NGLSceneObject* object)
{
    NGLContentSize result;
    for (int i = 0; i < 3; ++i)
        result.flags[i] = object->layoutFlag(i);
    // The pile is as wide as its widest item and as high as all of them together. The minimum
    // width and height are not derived from the items.
    for (const Item& item : itemsOf(object, false, NGL_LAYOUTER_STACK_MESSAGE)) {
        result.width = std::max(result.width, item.size.width);
        result.height += item.size.height;
        result.flags[0] = result.flags[0] || item.size.flags[0];
        result.flags[1] = result.flags[1] || item.size.flags[1];
    }
    constrainObjectMinMaxSize(object, result);
    return result;
}
