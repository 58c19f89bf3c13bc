/*
 * Holds what a texture brush needs (bitmap, background colour, placement) and saves and restores
 * it without the bitmap. A brush read from a dictionary therefore keeps the bitmap it had, and a
 * new one needs setBitmap.
 */
#include "NWTextureBrush.h"

#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NWTextureBrush);

NSmartPtr<NWTextureBrush> NWTextureBrush::textureBrush() { return NNew<NWTextureBrush>(); }

NSmartPtr<NWTextureBrush> NWTextureBrush::textureBrush(NBitmap* bitmap)
{
    NSmartPtr<NWTextureBrush> brush = NNew<NWTextureBrush>();
    brush->m_bitmap = bitmap;
    return brush;
}

NSmartPtr<NWTextureBrush> NWTextureBrush::textureBrush(NBitmap* bitmap, NColor* backgroundColor,
                                                       NWTexturePosition position)
{
    NSmartPtr<NWTextureBrush> brush = textureBrush(bitmap);
    brush->m_backgroundColor = backgroundColor;
    brush->m_position = position;
    return brush;
}

void NWTextureBrush::serializeToDict(NMutableDictionary* dict)
{
    NWBrush::serializeToDict(dict);
    dict->setObjectForKey(NSTR("textureBrush"), NSTR("type"));
    if (m_backgroundColor)
        dict->setObjectForKey(numberWithColor(m_backgroundColor.get()).get(), NSTR("backgroundColor"));
    dict->setObjectForKey(NNumber::numberWithInt(m_position).get(), NSTR("position"));
}

void NWTextureBrush::deserializeFromDict(NDictionary* dict)
{
    NWBrush::deserializeFromDict(dict);
    // A missing colour leaves the current one in place, whereas a missing position below resets
    // the placement.
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("backgroundColor")))
        m_backgroundColor = colorWithNumber(color.get());
    NSmartPtr<NNumber> position = dict->objectForKey<NNumber>(NSTR("position"));
    // The fallback 0 is the natural placement, not the stretched one a new brush starts with.
    m_position = NWTexturePosition(position ? position->intValue() : 0);
}

NSmartPtr<NObject> NWTextureBrush::copy()
{
    // The factory takes over only these three values, so opacity and shading model are set
    // separately. The background colour object is shared with the original, like the bitmap.
    NSmartPtr<NWTextureBrush> brush = textureBrush(m_bitmap.get(), m_backgroundColor.get(), m_position);
    brush->m_opacity = m_opacity;
    brush->m_shadingModel = m_shadingModel;
    return brush;
}
