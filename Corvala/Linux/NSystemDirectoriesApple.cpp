/*
 * Works out the standard folders from the environment, the user database and /proc/self/exe.
 * Nothing is cached, so a change of $HOME shows in the next call. The helpers below pass
 * std::string values in which empty means "not known"; stringOf turns that into null for the
 * caller. appFilesFolder is the one method that creates a folder; the others give a path without
 * checking that it exists.
 */
#include "NSystemDirectoriesApple.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "NClassFactory.h"
#include "NClassFactoryTable.h"
#include "NFileManager.h"
#include "NModuleLog.h"

static NClassFactoryRegistration s_NSystemDirectoriesAppleRegistration(NSystemDirectoriesApple_className,
                                                                       []() -> NObject* {
                                                                           return new NSystemDirectoriesApple();
                                                                       });

namespace {

const char* const kModule = "NSystemDirectoriesApple";

// An empty path becomes null, so a method can hand on a helper's failure without a test of its
// own.
NSmartPtr<NString> stringOf(const std::string& path)
{
    return path.empty() ? nullptr : NString::stringWithUTF8String(path.c_str());
}

// Without trailing slashes, "/" itself kept.
std::string trimmed(std::string path)
{
    // Stopping at one character keeps the root: "/data//" becomes "/data" and "///" becomes "/".
    // It also keeps back() from being called on an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An environment variable that holds an absolute path, else "".
std::string absoluteFromEnvironment(const char* name)
{
    const char* value = getenv(name);
    // An empty value fails this test as a relative one does, since its first character is the
    // terminator. The result is a copy, because getenv's own storage may change with the
    // environment.
    return value && value[0] == '/' ? trimmed(value) : std::string();
}

std::string homeFromUserDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit; 16384 bytes then serve instead.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both have to be
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return "";
    // pw_dir points into buffer, so the path must be copied out before the function returns.
    return found->pw_dir[0] == '/' ? trimmed(found->pw_dir) : std::string();
}

std::string home()
{
    std::string path = absoluteFromEnvironment("HOME");
    return path.empty() ? homeFromUserDatabase() : path;
}

// An XDG base directory: the variable's absolute path, else the fall-back
// below the home folder.
std::string baseDirectory(const char* variable, const char* belowHome)
{
    std::string path = absoluteFromEnvironment(variable);
    if (!path.empty())
        return path;
    std::string folder = home();
    return folder.empty() ? std::string() : trimmed(folder) + "/" + belowHome;
}

std::string inHome(const char* name)
{
    std::string folder = home();
    // A home of "/" is dropped before joining, so "Documents" gives "/Documents" rather than
    // "//Documents".
    return folder.empty() ? std::string() : (folder == "/" ? "" : folder) + "/" + name;
}

std::string executable()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return "";
        // readlink cuts a long target short without an error and adds no terminator. A result that
        // fills the buffer may therefore be incomplete: 4096 bytes read into 4096 cause another
        // try with 8192.
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

// A single folder name that stays in its parent.
bool isPlainName(NString* name)
{
    if (!name)
        return false;
    const char* text = name->UTF8String();
    if (!text)
        return false;
    std::string bytes = text;
    return !bytes.empty() && bytes != "." && bytes != ".." && bytes.find('/') == std::string::npos;
}

} // namespace

NSmartPtr<NString> NSystemDirectoriesApple::exePath() { return stringOf(executable()); }

NSmartPtr<NString> NSystemDirectoriesApple::documentsFolder()
{
    std::string folder = inHome("Documents");
    // The trailing slash sets this apart from currentUserDocumentsFolder, which returns the same
    // folder without one.
    return folder.empty() ? nullptr : stringOf(folder + "/");
}

NSmartPtr<NString> NSystemDirectoriesApple::resourcesFolder()
{
    std::string path = executable();
    std::string::size_type slash = path.rfind('/');
    // The slash stays in the result: "/opt/app/bin/tool" gives "/opt/app/bin/". An unknown
    // executable has no slash and gives null.
    return slash == std::string::npos ? nullptr : stringOf(path.substr(0, slash + 1));
}

NSmartPtr<NString> NSystemDirectoriesApple::appFilesFolder(NString* name)
{
    std::string support = baseDirectory("XDG_DATA_HOME", ".local/share");
    if (support.empty()) {
        NModuleLog(kModule, nullptr, NLogLevelDetail, "failed to obtain app support path");
        return nullptr;
    }
    if (!isPlainName(name)) {
        NModuleLog(kModule, nullptr, NLogLevelDetail, "failed to obtain app folder path");
        return nullptr;
    }
    NSmartPtr<NString> path = stringOf(support)->stringByAppendingPathComponent(name);
    if (!path) {
        NModuleLog(kModule, nullptr, NLogLevelDetail, "failed to obtain app folder path");
        return nullptr;
    }
    NSmartPtr<NFileManager> manager = NFileManager::defaultManager();
    bool isDirectory = false;
    // An existing folder is returned at once; a plain file of that name does not count and goes on
    // to the creation step.
    if (manager && manager->fileExistsAtPath(path, &isDirectory) && isDirectory)
        return path;
    if (!manager || manager->createDirectoryAtPath(path, true, nullptr) != 0) {
        NModuleLog(kModule, nullptr, NLogLevelDetail, "failed to create app directory %s", path->UTF8String());
        return nullptr;
    }
    return path;
}

NSmartPtr<NString> NSystemDirectoriesApple::logsFolder()
{
    std::string library = baseDirectory("XDG_STATE_HOME", ".local/state");
    return library.empty() ? nullptr : stringOf(library + "/Logs");
}

NSmartPtr<NString> NSystemDirectoriesApple::cacheFolder()
{
    return stringOf(baseDirectory("XDG_CACHE_HOME", ".cache"));
}

NSmartPtr<NString> NSystemDirectoriesApple::tempFolder()
{
    std::string folder = absoluteFromEnvironment("TMPDIR");
    return stringOf(folder.empty() ? std::string("/tmp") : folder);
}

NSmartPtr<NString> NSystemDirectoriesApple::volumesFolder() { return NSTR("/Volumes"); }

NSmartPtr<NString> NSystemDirectoriesApple::currentUserHomeFolder() { return stringOf(home()); }

// Skips $HOME, so it can differ from currentUserHomeFolder when that variable has been redirected.
NSmartPtr<NString> NSystemDirectoriesApple::currentUserTrueHomeFolder() { return stringOf(homeFromUserDatabase()); }

NSmartPtr<NString> NSystemDirectoriesApple::currentUserDesktopFolder() { return stringOf(inHome("Desktop")); }

NSmartPtr<NString> NSystemDirectoriesApple::currentUserDownloadsFolder() { return stringOf(inHome("Downloads")); }

NSmartPtr<NString> NSystemDirectoriesApple::currentUserDocumentsFolder() { return stringOf(inHome("Documents")); }
