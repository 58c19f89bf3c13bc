// NException: a named failure with a reason and details. Nothing in this
// system throws: raise() has no effect.
#pragma once

#include "NDictionary.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NException);

class NException : public NInherits<NException, NObject, NException_className> {
public:
    NException() = default;
    // Each retained; each may be null.
    NException(NString* name, NString* reason, NDictionary* userInfo)
        : m_name(name), m_reason(reason), m_userInfo(userInfo)
    {
    }

    static NSmartPtr<NException> exception(NString* name, NString* reason, NDictionary* userInfo);

    NSmartPtr<NString> name() const { return m_name; }
    NSmartPtr<NString> reason() const { return m_reason; }
    NSmartPtr<NDictionary> userInfo() const { return m_userInfo; }

    // "<NException " + name + reason + the dictionary's description, each
    // only when present, nothing between them and no closing bracket.
    NSmartPtr<NString> description() override;
    void raise() {}

private:
    NSmartPtr<NString> m_name;
    NSmartPtr<NString> m_reason;
    NSmartPtr<NDictionary> m_userInfo;
};
