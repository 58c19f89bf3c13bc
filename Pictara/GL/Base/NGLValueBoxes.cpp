/*
 * Gives each box class a factory that wraps a margin, integer size or integer rectangle in a newly
 * created box, one per call.
 */
#include "NGLValueBoxes.h"

N_DEFINE_CLASSNAME(NGLMarginValue);
N_DEFINE_CLASSNAME(NGLNIntSizeValue);
N_DEFINE_CLASSNAME(NGLNIntRectValue);

NSmartPtr<NGLMarginValue> NGLMarginValue::marginValue(const NGLMargin& margin) { return NNew<NGLMarginValue>(margin); }

NSmartPtr<NGLNIntSizeValue> NGLNIntSizeValue::intSizeValue(const NIntSize& size)
{
    return NNew<NGLNIntSizeValue>(size);
}

NSmartPtr<NGLNIntRectValue> NGLNIntRectValue::intRectValue(const NIntRect& rect)
{
    return NNew<NGLNIntRectValue>(rect);
}
