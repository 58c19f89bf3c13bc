// NError: a result code with an optional dictionary of details, carried out
// of an operation that failed.
#pragma once

#include "NDictionary.h"
#include "NResult.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NError);

// The user-information key of the error's human-readable text.
#define kNErrorHumanReadableTag NSTR("kNErrorHumanReadableTag")

class NError : public NInherits<NError, NObject, NError_className> {
public:
    NError(NResult result, NDictionary* userInfo) : m_result(result), m_userInfo(userInfo) {}

    // The code and the dictionary (retained; null allowed).
    static NSmartPtr<NError> error(NResult result, NDictionary* userInfo);
    // Code -1 with the text under kNErrorHumanReadableTag.
    static NSmartPtr<NError> error(NString* text);

    NResult result() const { return m_result; }
    NSmartPtr<NDictionary> userInfo() const { return m_userInfo; }

    // "<NError: " + code + the dictionary's description + ">".
    NSmartPtr<NString> description() override;
    // The text under kNErrorHumanReadableTag, else the description.
    virtual NSmartPtr<NString> humanReadableText();

private:
    NResult m_result;
    NSmartPtr<NDictionary> m_userInfo;
};
