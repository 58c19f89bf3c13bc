// The standard folders on this platform: the XDG base directories
// ($XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_STATE_HOME; ~/.local/share,
// ~/.cache and ~/.local/state when unset or not absolute) stand for the
// user's application support, caches and library; the home folder is $HOME,
// else the user database's; documents, desktop and downloads are the
// folders of those names in the home folder; the executable comes from
// /proc/self/exe and its folder holds the resources.
#pragma once

#include "NSystemDirectories.h"

N_DECLARE_CLASSNAME(NSystemDirectoriesApple);

class NSystemDirectoriesApple
    : public NInherits<NSystemDirectoriesApple, NSystemDirectories, NSystemDirectoriesApple_className> {
public:
    NSystemDirectoriesApple() = default;

    NSmartPtr<NString> exePath() override;
    NSmartPtr<NString> documentsFolder() override;
    NSmartPtr<NString> resourcesFolder() override;
    // The folder `name` in the user's application data, made with its
    // parents when missing. A name that is empty, ".", "..", or holds "/"
    // would leave that folder: null, and nothing is made.
    NSmartPtr<NString> appFilesFolder(NString* name) override;
    NSmartPtr<NString> logsFolder() override;
    NSmartPtr<NString> cacheFolder() override;
    // $TMPDIR when it is an absolute path, else "/tmp".
    NSmartPtr<NString> tempFolder() override;
    NSmartPtr<NString> volumesFolder() override;
    NSmartPtr<NString> currentUserHomeFolder() override;
    NSmartPtr<NString> currentUserTrueHomeFolder() override;
    NSmartPtr<NString> currentUserDesktopFolder() override;
    NSmartPtr<NString> currentUserDownloadsFolder() override;
    NSmartPtr<NString> currentUserDocumentsFolder() override;
};
