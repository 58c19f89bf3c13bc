/*
 * Adds the block alignment to the label's stored settings; the label's own keys are written and
 * read first, and a missing alignment key leaves the present value.
 */
#include "NWCaption.h"

#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NWCaption);

void NWCaption::serializeToDict(NMutableDictionary* dict)
{
    NWLabel::serializeToDict(dict);
    dict->setObjectForKey(NNumber::numberWithInt(m_blockAlignment).get(), NSTR("blockAlignment"));
}

void NWCaption::deserializeFromDict(NDictionary* dict)
{
    NWLabel::deserializeFromDict(dict);
    if (NSmartPtr<NNumber> alignment = dict->objectForKey<NNumber>(NSTR("blockAlignment")))
        m_blockAlignment = alignment->intValue();
}
