/*
 * Gives the portable answers: the lookup asks the class factory for an instance, and nearly all
 * optional folders are null. The class stays abstract, because the documents, resources,
 * application files, home, desktop and downloads folders are pure virtual; a platform subclass
 * must supply those and may override the rest.
 */
#include "NSystemDirectories.h"

#include "NClassFactory.h"

NSmartPtr<NSystemDirectories> NSystemDirectories::systemDirectories()
{
    return NClassFactory::instance<NSystemDirectories>();
}

NSmartPtr<NString> NSystemDirectories::exePath() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::commonAppFilesFolder(NString*, bool) { return nullptr; }
NSmartPtr<NString> NSystemDirectories::programDataFolder(NString*) { return nullptr; }
NSmartPtr<NString> NSystemDirectories::logsFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::cacheFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::tempFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::volumesFolder() { return nullptr; }
// This and the documents folder fall back on the home folder through a virtual call, so a subclass
// that defines only the home folder answers all three.
NSmartPtr<NString> NSystemDirectories::currentUserTrueHomeFolder() { return currentUserHomeFolder(); }
NSmartPtr<NString> NSystemDirectories::currentUserDocumentsFolder() { return currentUserHomeFolder(); }
NSmartPtr<NString> NSystemDirectories::currentUserMusicFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::currentUserPicturesFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::currentUserVideosFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::windowsFolder() { return nullptr; }
NSmartPtr<NString> NSystemDirectories::externalStorageFolder() { return nullptr; }
