/*
 * Creates exceptions and prints them by joining whichever parts are present: name "A" and reason
 * "B" without details read "<NException AB".
 */
#include "NException.h"

N_DEFINE_CLASSNAME(NException);

NSmartPtr<NException> NException::exception(NString* name, NString* reason, NDictionary* userInfo)
{
    return NNew<NException>(name, reason, userInfo);
}

NSmartPtr<NString> NException::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("<NException ");
    if (m_name)
        text->appendString(m_name);
    if (m_reason)
        text->appendString(m_reason);
    if (m_userInfo)
        text->appendString(m_userInfo->description());
    return text;
}
