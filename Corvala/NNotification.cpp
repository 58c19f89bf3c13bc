/*
 * Holds a notification's name, sender and details in smart pointers, set once by the private
 * constructor; objects are made through the factory, which checks the name first.
 */
#include "NNotification.h"

#include "NDebug.h"
#include "NDictionary.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NNotification);

NNotification::NNotification(NString* name, NObject* sender, NDictionary* userInfo)
    : m_name(name), m_sender(sender), m_userInfo(userInfo)
{
}

NSmartPtr<NNotification> NNotification::notification(NString* name, NObject* sender, NDictionary* userInfo)
{
    NAssert(name != nullptr, "fail");
    return NSmartPtr<NNotification>(new NNotification(name, sender, userInfo));
}

NSmartPtr<NString> NNotification::name() const { return m_name; }

NSmartPtr<NObject> NNotification::sender() const { return m_sender; }

NSmartPtr<NDictionary> NNotification::userInfo() const { return m_userInfo; }
