// The standard folders, with HOME and the XDG variables pointed into a
// temporary tree of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Linux/NSystemDirectoriesApple.h"
#include "NSystemDirectories.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::runPython;
using testsupport::TemporaryDirectory;
using testsupport::utf8;

namespace {

// set() does not check names against this list, so a test that changes another variable has to add
// it here, or the change outlives the test.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"};

// Sets the variables for the test (null unsets) and puts back what was there.
class Environment {
public:
    Environment()
    {
        // getenv returns null for an unset variable, so such a name gets no entry, while an empty
        // value is saved as an empty string. The value is copied because the pointer may not
        // survive a later setenv.
        for (const char* name : kVariables)
            if (const char* value = getenv(name))
                m_saved[name] = value;
    }
    ~Environment()
    {
        for (const char* name : kVariables) {
            // No entry means the variable was unset before the test, so it is removed again rather
            // than set to an empty string.
            auto found = m_saved.find(name);
            if (found == m_saved.end())
                unsetenv(name);
            else
                setenv(name, found->second.c_str(), 1);
        }
    }
    void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    std::map<std::string, std::string> m_saved;
};

// A missing path makes stat fail and counts as no directory. A symbolic link to a directory counts
// as one, since stat follows links.
bool isDirectory(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Each test gets its own tree with an empty home in it. Members are destroyed in reverse order, so
// m_env puts the real variables back before m_dir goes away.
class SystemDirectories : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The object is made before the variables change, and the tests go on changing them while
        // they use it. Their expectations hold only if the folders are worked out on each call,
        // not once at creation.
        m_folders = NSystemDirectories::systemDirectories();
        ASSERT_TRUE(m_folders);
        m_home = m_dir.file("home");
        ASSERT_EQ(mkdir(m_home.c_str(), 0755), 0);
        m_env.set("HOME", m_home.c_str());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"})
            m_env.set(name, nullptr);
    }

    TemporaryDirectory m_dir;
    Environment m_env;
    NSmartPtr<NSystemDirectories> m_folders;
    std::string m_home;
};

} // namespace

TEST_F(SystemDirectories, FactoryMakesThePlatformClass)
{
    EXPECT_TRUE(NQueryClass<NSystemDirectoriesApple>(m_folders.get()));
}

TEST_F(SystemDirectories, FoldersFromTheEnvironment)
{
    struct Case {
        const char* name;
        NSmartPtr<NString> (NSystemDirectories::*folder)();
        std::string fallBack; // with the XDG variables unset
        const char* variable; // the variable that moves it, or null
        std::string whenSet;  // with that variable at <tree>/elsewhere
    };
    const std::string elsewhere = m_dir.file("elsewhere");
    // The two documents getters differ on purpose: documentsFolder ends in a slash and
    // currentUserDocumentsFolder does not. Nothing creates the elsewhere folder, so a getter must
    // return it without needing it to exist.
    const Case cases[] = {
        {"cache", &NSystemDirectories::cacheFolder, m_home + "/.cache", "XDG_CACHE_HOME", elsewhere},
        {"logs", &NSystemDirectories::logsFolder, m_home + "/.local/state/Logs", "XDG_STATE_HOME", elsewhere + "/Logs"},
        {"temporary", &NSystemDirectories::tempFolder, "/tmp", "TMPDIR", elsewhere},
        {"home", &NSystemDirectories::currentUserHomeFolder, m_home, "HOME", elsewhere},
        {"documents", &NSystemDirectories::documentsFolder, m_home + "/Documents/", nullptr, ""},
        {"user documents", &NSystemDirectories::currentUserDocumentsFolder, m_home + "/Documents", nullptr, ""},
        {"desktop", &NSystemDirectories::currentUserDesktopFolder, m_home + "/Desktop", nullptr, ""},
        {"downloads", &NSystemDirectories::currentUserDownloadsFolder, m_home + "/Downloads", nullptr, ""},
        {"volumes", &NSystemDirectories::volumesFolder, "/Volumes", nullptr, ""},
        {"music", &NSystemDirectories::currentUserMusicFolder, "<null>", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8((m_folders.get()->*c.folder)()), c.fallBack);
        if (!c.variable)
            continue;
        // A relative path in the variable is no base directory.
        if (c.variable != std::string("HOME")) {
            m_env.set(c.variable, "relative/path");
            EXPECT_EQ(utf8((m_folders.get()->*c.folder)()), c.fallBack);
        }
        // The two extra slashes check that trailing ones are dropped: <tree>/elsewhere// must give
        // <tree>/elsewhere for the cache and <tree>/elsewhere/Logs for the logs.
        m_env.set(c.variable, (elsewhere + "//").c_str());
        EXPECT_EQ(utf8((m_folders.get()->*c.folder)()), c.whenSet);
        // HOME goes back to the test's home instead of being unset, because the rows after it,
        // such as the desktop, expect paths below m_home.
        m_env.set(c.variable, c.variable == std::string("HOME") ? m_home.c_str() : nullptr);
    }
}

TEST_F(SystemDirectories, ProgramAndUserDatabase)
{
    char self[PATH_MAX] = {};
    // readlink writes no terminating zero. The zeroed buffer and the size less one guarantee that
    // self ends properly.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    EXPECT_EQ(utf8(m_folders->exePath()), self);
    std::string folder = self;
    // The resources folder is the program's own folder with its slash kept: /a/b/test gives /a/b/.
    EXPECT_EQ(utf8(m_folders->resourcesFolder()), folder.substr(0, folder.rfind('/') + 1));

    // The user database's home, whatever HOME says.
    std::string expected =
        runPython("import os, pwd\nprint(pwd.getpwuid(os.getuid()).pw_dir.rstrip('/') or '/')\n", "");
    // SetUp has already pointed HOME into the tree, so a getter that read HOME would fail here.
    // The newline is added because Python's print ends its line with one.
    EXPECT_EQ(utf8(m_folders->currentUserTrueHomeFolder()) + "\n", expected);
}

TEST_F(SystemDirectories, AppFilesFolder)
{
    // With XDG_DATA_HOME unset the default below HOME applies. The home is still empty, so .local
    // and share have to be made along with Charts.
    const std::string data = m_home + "/.local/share";
    // Missing: made with its parents.
    EXPECT_EQ(utf8(m_folders->appFilesFolder(NSTR("Charts"))), data + "/Charts");
    EXPECT_TRUE(isDirectory(data + "/Charts"));

    // Existing: returned as it is, nothing made in it.
    const std::string own = m_dir.file("data");
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((own + "/Existing").c_str(), 0700), 0);
    m_env.set("XDG_DATA_HOME", own.c_str());
    EXPECT_EQ(utf8(m_folders->appFilesFolder(NSTR("Existing"))), own + "/Existing");
    // The -A option lists hidden entries too, so an empty result proves that nothing at all was
    // put in the folder.
    EXPECT_EQ(system(("test -z \"$(ls -A " + own + "/Existing)\"").c_str()), 0);

    // Names that would leave the folder are refused, and nothing is made.
    for (const char* name : {"..", ".", "", "../escaped", "a/b", "/abs", "x/../../escaped"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_folders->appFilesFolder(NString::stringWithUTF8String(name)));
    }
    EXPECT_FALSE(m_folders->appFilesFolder(nullptr));
    // Existing must still be the only entry, which shows that a/b did not leave a folder named a
    // behind.
    EXPECT_EQ(system(("test \"$(ls -A " + own + ")\" = Existing").c_str()), 0);
    // Both names ending in escaped would land here, beside data. ls sorts its output and tr turns
    // each newline into a space, hence the space after home.
    EXPECT_EQ(system(("test \"$(ls -A " + m_dir.path() + " | tr '\\n' ' ')\" = 'data home '").c_str()), 0);
    EXPECT_FALSE(isDirectory("/abs"));

    // A folder that cannot be made.
    m_env.set("XDG_DATA_HOME", "/proc/no-such-folder");
    std::string log;
    // The kernel lets nobody create folders in /proc, not even root, so the failure does not
    // depend on the user running the test.
    log = captureDebugOutput([&] { EXPECT_FALSE(m_folders->appFilesFolder(NSTR("Charts"))); });
    EXPECT_NE(log.find("failed to create app directory /proc/no-such-folder/Charts"), std::string::npos) << log;
}
