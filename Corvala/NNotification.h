// A notification: a name, the object that sends it and a dictionary of
// details, as delivered by the notification centre (NNotificationCenter.h).
#pragma once

#include "NInherits.h"

class NDictionary;
class NString;

N_DECLARE_CLASSNAME(NNotification);

class NNotification : public NInherits<NNotification, NObject, NNotification_className> {
public:
    // The name must not be null (assertion "fail"); sender and user info
    // are retained and may be null.
    static NSmartPtr<NNotification> notification(NString* name, NObject* sender, NDictionary* userInfo);

    NSmartPtr<NString> name() const;
    NSmartPtr<NObject> sender() const;
    NSmartPtr<NDictionary> userInfo() const;
    NObject* senderNR() const { return m_sender.get(); }

private:
    NNotification(NString* name, NObject* sender, NDictionary* userInfo);

    NSmartPtr<NString> m_name;
    NSmartPtr<NObject> m_sender;
    NSmartPtr<NDictionary> m_userInfo;
};
