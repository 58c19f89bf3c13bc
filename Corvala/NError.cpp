/*
 * Creates errors and turns them into text, with humanReadableText falling back to description.
 */
#include "NError.h"

N_DEFINE_CLASSNAME(NError);

NSmartPtr<NError> NError::error(NResult result, NDictionary* userInfo) { return NNew<NError>(result, userInfo); }

NSmartPtr<NError> NError::error(NString* text)
{
    // The text must not be null, as the dictionary's pair check would abort.
    return NNew<NError>(NResultFail, NDictionary::dictionaryWithObjectForKey(text, kNErrorHumanReadableTag));
}

NSmartPtr<NString> NError::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("<NError: ");
    // Without details, code -1 reads "<NError: -1>".
    text->appendFormat("%d", m_result);
    if (m_userInfo)
        text->appendString(m_userInfo->description());
    text->appendUTF8(">");
    return text;
}

NSmartPtr<NString> NError::humanReadableText()
{
    if (m_userInfo) {
        // A value of another class under the tag counts as missing.
        if (NSmartPtr<NString> text = m_userInfo->objectForKey<NString>(kNErrorHumanReadableTag))
            return text;
    }
    return description();
}
