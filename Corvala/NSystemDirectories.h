// Where the standard folders of the running program and of the current user
// are. Every answer is a path, or null when there is none. The portable
// class answers null; NSystemDirectoriesApple (Linux/) finds them on this
// platform.
#pragma once

#include "NInherits.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NSystemDirectories);

class NSystemDirectories : public NInherits<NSystemDirectories, NObject, NSystemDirectories_className> {
public:
    // An instance from the class factory; null when it has none.
    static NSmartPtr<NSystemDirectories> systemDirectories();

    virtual NSmartPtr<NString> exePath();
    virtual NSmartPtr<NString> documentsFolder() = 0;
    virtual NSmartPtr<NString> resourcesFolder() = 0;
    virtual NSmartPtr<NString> appFilesFolder(NString* name) = 0;
    virtual NSmartPtr<NString> commonAppFilesFolder(NString* name, bool create);
    virtual NSmartPtr<NString> programDataFolder(NString* name);
    virtual NSmartPtr<NString> logsFolder();
    virtual NSmartPtr<NString> cacheFolder();
    virtual NSmartPtr<NString> tempFolder();
    virtual NSmartPtr<NString> volumesFolder();
    virtual NSmartPtr<NString> currentUserHomeFolder() = 0;
    virtual NSmartPtr<NString> currentUserTrueHomeFolder();
    virtual NSmartPtr<NString> currentUserDesktopFolder() = 0;
    virtual NSmartPtr<NString> currentUserDownloadsFolder() = 0;
    virtual NSmartPtr<NString> currentUserDocumentsFolder();
    virtual NSmartPtr<NString> currentUserMusicFolder();
    virtual NSmartPtr<NString> currentUserPicturesFolder();
    virtual NSmartPtr<NString> currentUserVideosFolder();
    virtual NSmartPtr<NString> windowsFolder();
    virtual NSmartPtr<NString> externalStorageFolder();

protected:
    NSystemDirectories() = default;
};
