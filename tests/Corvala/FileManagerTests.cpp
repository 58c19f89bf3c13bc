// The file manager against the file system of a temporary tree, with
// Python's os module and cmp as independent witnesses.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "NArray.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NDirectoryEnumerator.h"
#include "NError.h"
#include "NFileHandle.h"
#include "NFileManager.h"
#include "NMutableData.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"
#include "Posix/NDirectoryEnumeratorPosix.h"
#include "Posix/NFileHandlePosix.h"
#include "Posix/NFileManagerPosix.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::readFile;
using testsupport::runPython;
using testsupport::str;
using testsupport::TemporaryDirectory;
using testsupport::utf8;
using testsupport::writeFile;

namespace {

// Looks with lstat, so a dangling link counts as existing and a link to a folder is judged as the
// link. Any failure of lstat, not just a missing entry, reads as false.
bool exists(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// Gives the whole st_mode, file type bits included, which is why the tests compare with values
// such as S_IFDIR | 0755. It does not follow links. A failed lstat is recorded as a test failure
// but does not stop the caller, so ask exists() first where the path may be missing.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// Reads the folder with opendir directly, so that listings from the manager are checked against
// something that does not go through it. A set is used because readdir promises no order. A folder
// that cannot be opened gives an empty set, the same as an empty folder.
std::set<std::string> namesIn(const std::string& path)
{
    std::set<std::string> names;
    DIR* directory = opendir(path.c_str());
    // The null check sits inside the condition so that a failed opendir ends the loop at once and
    // readdir is not called on null.
    while (struct dirent* entry = directory ? readdir(directory) : nullptr)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.insert(entry->d_name);
    if (directory)
        closedir(directory);
    return names;
}

// Each test runs with a known creation mask, restored after.
class FileManager : public ::testing::Test {
protected:
    // With mask 022 the usual open modes come out fixed: 0777 becomes 0755 for folders and 0666
    // becomes 0644 for files. The tests below state those numbers outright, so a change of the
    // mask here changes what they must expect.
    void SetUp() override
    {
        m_savedMask = umask(022);
        m_manager = NFileManager::defaultManager();
        ASSERT_TRUE(m_manager);
    }
    // The mask belongs to the whole process, so leaving it changed would leak into whichever test
    // runs next. GoogleTest runs TearDown even when an assertion in SetUp or the test has failed.
    void TearDown() override { umask(m_savedMask); }

    // Lends the pointer without passing on a reference; m_manager keeps the object alive for as
    // long as the fixture lives.
    NFileManager* fm() { return m_manager.get(); }

    // GoogleTest builds a new fixture object for each test, so every test starts with a directory
    // of its own and names such as "file" or "link" cannot collide between tests.
    TemporaryDirectory m_dir;
    NSmartPtr<NFileManager> m_manager;
    mode_t m_savedMask = 022;
};

// Builds an attribute dictionary with the one key for the mode. Only permission bits are passed in
// here, whereas reading the same key back gives the file type bits too, as
// AttributesAgreeWithPythonLstat shows.
NSmartPtr<NDictionary> permissions(uint32_t mode)
{
    return NDictionary::dictionaryWithObjectForKey(NNumber::numberWithUInt(mode), kNFilePosixPermissions);
}

} // namespace

// Compares addresses, not contents: a second request for the default manager must give the very
// object the fixture already holds.
TEST_F(FileManager, DefaultManagerIsThePosixOneAndShared)
{
    EXPECT_TRUE(NQueryClass<NFileManagerPosix>(fm()));
    EXPECT_EQ(NFileManager::defaultManager().get(), fm());
}

// ------------------------------------------------------ directory creation

TEST_F(FileManager, CreateDirectoryCases)
{
    struct Case {
        const char* name;
        const char* setup; // "dir": a is a folder, "file": a is a file, "abc": a/b/c exists
        // Passed straight on as the second argument: true allows missing parents to be made and an
        // existing folder to count as success, false refuses both.
        bool intermediates;
        NResult expected;
        // Compared with modeOf, so a folder that should exist needs S_IFDIR in the value. Zero can
        // stand for missing because the mode of a real entry has type bits set.
        mode_t ab;  // mode of a/b afterwards, 0 for missing
        mode_t abc; // mode of a/b/c afterwards, 0 for missing
    };
    // The first row shows that the requested mode is for the leaf alone: a/b gets 0777 less 022,
    // which is 0755, while a/b/c gets 0750, from which the mask takes nothing. The third row asks
    // for 0750 as well but expects 0755, since a folder that was already there must not have its
    // mode changed.
    const Case cases[] = {
        {"leaf gets the requested mode", "dir", true, 0, S_IFDIR | 0755, S_IFDIR | 0750},
        {"a file in the way", "file", true, -1, 0, 0},
        {"existing with intermediates", "abc", true, 0, S_IFDIR | 0755, S_IFDIR | 0755},
        {"existing without intermediates", "abc", false, NResultFileExists, S_IFDIR | 0755, S_IFDIR | 0755},
        {"missing parent without intermediates", "dir", false, NResultFileNotFound, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the need to clean up between rows: each row builds its tree in a directory of its
        // own instead of the fixture's, so what one row creates cannot help or block the next.
        TemporaryDirectory dir;
        const std::string a = dir.file("a");
        if (std::string(c.setup) == "file") {
            writeFile(a, "x");
        } else {
            ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
        }
        // Adds to the folder made just above. The shell inherits the mask of 022, so b and c get
        // 0755, the modes the two "abc" rows expect to find unchanged.
        if (std::string(c.setup) == "abc") {
            ASSERT_EQ(system(("mkdir -p " + a + "/b/c").c_str()), 0);
        }
        const std::string abc = a + "/b/c";
        // Starts at 1, which no row expects, so a call that never stored its result could not pass
        // as success.
        NResult result = 1;
        std::string log = captureDebugOutput(
            [&] { result = fm()->createDirectoryAtPath(str(abc), c.intermediates, permissions(0750)); });
        EXPECT_EQ(result, c.expected);
        // The exists() check comes first because modeOf would record a failure of its own for a
        // path that is rightly missing.
        EXPECT_EQ(exists(a + "/b") ? modeOf(a + "/b") : 0, c.ab);
        EXPECT_EQ(exists(abc) ? modeOf(abc) : 0, c.abc);
        // Leaves out success and the plain -1 of the file in the way; the log is checked for the
        // rows that expect a more specific code. The line must name the full path that was asked
        // for.
        if (c.expected < -1) {
            EXPECT_NE(log.find("mkdir(" + abc + ") 1 error: "), std::string::npos) << log;
        }
    }
}

// Null attributes mean the default mode, 0777 less the mask of 022. The parent x does not exist
// beforehand, so the call has to make it too. An empty path is refused as an argument, even with
// intermediates allowed.
TEST_F(FileManager, CreateDirectoryWithoutAttributesIsOpenLessTheMask)
{
    const std::string path = m_dir.file("x/y");
    EXPECT_EQ(fm()->createDirectoryAtPath(str(path), true, nullptr), 0);
    EXPECT_EQ(modeOf(path), mode_t(S_IFDIR | 0755));
    EXPECT_EQ(fm()->createDirectoryAtPath(NString::string(), true, nullptr), NResultInvalidArguments);
}

// Two callers making the same folders at once both succeed: a folder that
// the other made between the look and the mkdir is no failure.
TEST_F(FileManager, CreateDirectoryRacingAnotherCreator)
{
    // One round might miss the moment when both callers try the same mkdir, so many rounds are
    // run, each with a chain of seven new folders that gives several chances to meet.
    const int kRounds = 100;
    std::vector<NResult> first(kRounds, 1), second(kRounds, 1);
    // Both threads run this with the same paths in the same order, which keeps them close
    // together. Each writes only to its own results vector, so the vectors need no lock; the
    // manager is the one object they share on purpose.
    auto run = [&](std::vector<NResult>& results) {
        for (int i = 0; i < kRounds; ++i)
            results[size_t(i)] =
                fm()->createDirectoryAtPath(str(m_dir.file("r" + std::to_string(i) + "/a/b/c/d/e/f")), true, nullptr);
    };
    std::thread other([&] { run(second); });
    run(first);
    // The join must come before the results are read, since until then the other thread may still
    // be writing to its vector.
    other.join();
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(first[size_t(i)], 0) << "round " << i;
        EXPECT_EQ(second[size_t(i)], 0) << "round " << i;
    }
}

// ------------------------------------------------------------------ removal

TEST_F(FileManager, RemoveTreeLeavesLinkTargetsAlone)
{
    // Stands beside the tree to be removed and is reachable from it only through a link, so any
    // loss here means that the removal followed the link.
    const std::string outside = m_dir.file("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    writeFile(outside + "/keep", "keep");
    const std::string tree = m_dir.file("tree");
    ASSERT_EQ(system(("mkdir -p " + tree + "/sub/deeper " + tree + "/empty").c_str()), 0);
    writeFile(tree + "/one", "1");
    writeFile(tree + "/sub/two", "2");
    writeFile(tree + "/sub/deeper/three", "3");
    // To a removal that asked stat instead of lstat this would look like a folder to descend into,
    // and "keep" would be deleted.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub/link").c_str()), 0);
    // Following this link fails because its target does not exist, so the entry can be removed
    // only if it is treated as a link.
    ASSERT_EQ(symlink("missing", (tree + "/dangling").c_str()), 0);

    EXPECT_EQ(fm()->removeItemAtPath(str(tree)), 0);
    // A single entry left behind anywhere would keep its parents from being removed, so the
    // absence of the top folder proves that the whole tree went, the empty folder and both links
    // included.
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(namesIn(outside), std::set<std::string>{"keep"});
    EXPECT_EQ(readFile(outside + "/keep"), "keep");
}

// The item itself is handed to the call here, not met while walking a tree as in the test above,
// so the choice between link, file and folder is checked at the top level too.
TEST_F(FileManager, RemoveSingleEntries)
{
    const std::string outside = m_dir.file("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    writeFile(outside + "/keep", "keep");
    const std::string dirLink = m_dir.file("dirlink");
    ASSERT_EQ(symlink(outside.c_str(), dirLink.c_str()), 0);
    const std::string dangling = m_dir.file("dangling");
    ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
    const std::string file = m_dir.file("file");
    writeFile(file, "x");

    // A link to a folder goes, not the folder or what it holds.
    EXPECT_EQ(fm()->removeItemAtPath(str(dirLink)), 0);
    EXPECT_FALSE(exists(dirLink));
    EXPECT_EQ(readFile(outside + "/keep"), "keep");
    EXPECT_EQ(fm()->removeItemAtPath(str(dangling)), 0);
    EXPECT_FALSE(exists(dangling));
    EXPECT_EQ(fm()->removeItemAtPath(str(file)), 0);
    EXPECT_FALSE(exists(file));

    // Starts at 0, the success value, so the check below passes only if the call stored its own
    // error code.
    NResult result = 0;
    std::string log = captureDebugOutput([&] { result = fm()->removeItemAtPath(str(m_dir.file("missing"))); });
    EXPECT_EQ(result, NResultFileNotFound);
    EXPECT_NE(log.find("item not found."), std::string::npos) << log;
    EXPECT_EQ(fm()->removeItemAtPath(NString::string()), NResultInvalidArguments);
}

// --------------------------------------------------------------- attributes

TEST_F(FileManager, AttributesAgreeWithPythonLstat)
{
    // The three kinds of entry are chosen so that sizes and types differ. The file is 12 bytes
    // long, and the link should report 23, the length of its target text, because lstat measures
    // the link itself. Its target does not exist, so a call that followed the link would fail.
    const std::string file = m_dir.file("file");
    writeFile(file, "twelve bytes");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const std::string link = m_dir.file("link");
    ASSERT_EQ(symlink("file-with-a-longer-name", link.c_str()), 0);
    const std::string folder = m_dir.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    // Python prints one line per path, in the order given, with the times as whole nanoseconds.
    // The paths are split at white space, so the temporary directory's path must not contain any.
    std::string expected = runPython("import os, sys\n"
                                     "for p in sys.stdin.read().split():\n"
                                     "    s = os.lstat(p)\n"
                                     "    print(s.st_size, s.st_mode, s.st_uid, s.st_gid, s.st_mtime_ns, "
                                     "s.st_ctime_ns, s.st_atime_ns)\n",
                                     file + " " + link + " " + folder);
    // Runs parallel to the paths below and to the lines Python prints; all three must keep the
    // same order.
    const char* types[] = {"kNFileManagerFileTypeRegular", "kNFileManagerFileTypeSymbolicLink",
                           "kNFileManagerFileTypeDirectory"};
    const std::string paths[] = {file, link, folder};
    std::istringstream lines(expected);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(paths[i]);
        long long size, mode, uid, gid, mtime, ctime, atime;
        // Takes exactly seven numbers per path, matching the seven fields of the print call. If
        // Python failed and printed too little, the extraction fails and the test stops before
        // comparing unset variables.
        ASSERT_TRUE(lines >> size >> mode >> uid >> gid >> mtime >> ctime >> atime) << expected;
        NSmartPtr<NDictionary> attributes = fm()->attributesOfItemAtPath(str(paths[i]), nullptr);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(utf8(attributes->stringForKey(kNFileManagerFileType)), types[i]);
        EXPECT_EQ(attributes->integerForKey(kNFileManagerFileSize), size);
        // Python's st_mode holds the file type as well, so this key must carry the full mode and
        // not only the permission bits.
        EXPECT_EQ(attributes->integerForKey(kNFilePosixPermissions), mode);
        EXPECT_EQ(attributes->integerForKey(kNFileOwnerAccountID), uid);
        EXPECT_EQ(attributes->integerForKey(kNFileGroupOwnerAccountID), gid);
        // A missing date becomes -1.0, so it shows up as a failed comparison instead of a call
        // through a null pointer.
        auto seconds = [&](NString* key) {
            NSmartPtr<NDate> date = attributes->objectForKey<NDate>(key);
            return date ? date->diffTimeIntervalSince1970() : -1.0;
        };
        // Seconds since 1970 kept in a double are about 2.4e-7 apart at today's values, so
        // equality to the nanosecond cannot be asked for. A tolerance of one microsecond covers
        // that rounding.
        EXPECT_NEAR(seconds(kNFileManagerFileModificationDate), double(mtime) / 1e9, 1e-6);
        EXPECT_NEAR(seconds(kNFileManagerAttributeModificationDate), double(ctime) / 1e9, 1e-6);
        EXPECT_NEAR(seconds(kNFileManagerAccessDate), double(atime) / 1e9, 1e-6);
    }
    NSmartPtr<NDictionary> attributes = fm()->attributesOfItemAtPath(str(file), nullptr);
    // The same check with the number written out: 0100000 marks a regular file and 0644 is the
    // mode set by chmod above.
    EXPECT_EQ(attributes->integerForKey(kNFilePosixPermissions), 0100644);
    EXPECT_FALSE(attributes->boolForKey(kNFileManagerHidden));
    writeFile(m_dir.file(".hidden"), "");
    // Hidden follows from the leading dot in the name; the file has no other mark.
    EXPECT_TRUE(fm()->attributesOfItemAtPath(str(m_dir.file(".hidden")), nullptr)->boolForKey(kNFileManagerHidden));

    // A failure is told twice, by a null return and by the error object. The calls above pass
    // nullptr for the error, which is allowed too.
    NSmartPtr<NError> error;
    EXPECT_FALSE(fm()->attributesOfItemAtPath(str(m_dir.file("missing")), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->result(), NResultFileNotFound);
}

TEST_F(FileManager, SetAttributes)
{
    const std::string file = m_dir.file("file");
    writeFile(file, "x");

    // Mode 0600 differs from the 0644 that a new file gets under this mask, so the check cannot
    // pass unless the call took effect.
    EXPECT_EQ(fm()->setAttributesOfItemAtPath(permissions(0600), str(file)), 0);
    EXPECT_EQ(modeOf(file), mode_t(S_IFREG | 0600));

    // A date of the wrong class is refused whatever else the call holds.
    NSmartPtr<NDictionary> wrongClass =
        NDictionary::dictionaryWithObjectForKey(NSTR("2020-01-01"), kNFileManagerFileCreationDate);
    EXPECT_EQ(fm()->setAttributesOfItemAtPath(wrongClass, str(file)), NResultInvalidArguments);

    NResult result = 1;
    // An unknown key is logged by name but does not make the call fail, unlike a known key with a
    // value of the wrong class.
    std::string log = captureDebugOutput([&] {
        result = fm()->setAttributesOfItemAtPath(NDictionary::dictionaryWithObjectForKey(NSTR("v"), NSTR("Colour")),
                                                 str(file));
    });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("setAttributesOfItemAtPath: unknown attribute: [Colour]."), std::string::npos) << log;

    // The modification date to the nanosecond the double holds.
    NSmartPtr<NDictionary> date = NDictionary::dictionaryWithObjectForKey(
        NDate::dateWithTimeIntervalSince1970(1500000000.25), kNFileManagerFileModificationDate);
    // The fraction .25 is exact in binary, so 1500000000.25 must arrive as exactly
    // 1500000000250000000 nanoseconds. A date such as .1 would bring in the rounding of the
    // double.
    EXPECT_EQ(fm()->setAttributesOfItemAtPath(date, str(file)), 0);
    // Python's input() reads a single line, hence the newline after the path, and print adds the
    // one in the expected text.
    EXPECT_EQ(runPython("import os\nprint(os.stat(input()).st_mtime_ns)\n", file + "\n"), "1500000000250000000\n");

    // Failures of what the call cannot do, or of an extended attribute,
    // are answered, not only logged.
    NSmartPtr<NDictionary> xattr = NDictionary::dictionaryWithObjectForKey(
        NDictionary::dictionaryWithObjectsAndKeysS(NSTR("user.colour"), NSTR("key"), NSTR("blue"), NSTR("value")),
        kNFileManagerMacOSXExtendedAttribute);
    // The dictionary is well formed, so the result has to come from the missing file. That makes
    // the test independent of whether the file system keeps user attributes.
    EXPECT_EQ(fm()->setAttributesOfItemAtPath(xattr, str(m_dir.file("missing"))), NResultFileNotFound);
    NSmartPtr<NDictionary> hidden = NDictionary::dictionaryWithObjectForKey(NNumber::numberTrue(), kNFileManagerHidden);
    // The file exists and the value is of the right class; the answer says that the operation
    // itself is not offered, instead of passing it over as an unknown key is.
    EXPECT_EQ(fm()->setAttributesOfItemAtPath(hidden, str(file)), NResultNotImplemented);
    EXPECT_EQ(fm()->setLockStateForPath(str(file), true), NResultNotImplemented);
    EXPECT_EQ(fm()->setLockStateForPath(str(file), false), NResultNotImplemented);
    // None of the calls after the first one may have touched the mode, the refused ones included.
    EXPECT_EQ(modeOf(file), mode_t(S_IFREG | 0600));
}

// ----------------------------------------------------------------- listings

TEST_F(FileManager, ContentsOfDirectory)
{
    // An empty folder gives an array with no elements, while the missing folder further down gives
    // null, so callers can tell the two apart. A count of 0 also shows that "." and ".." are left
    // out.
    NSmartPtr<NArray> empty = fm()->contentsOfDirectoryAtPath(str(m_dir.path()), nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0u);

    writeFile(m_dir.file("a"), "");
    writeFile(m_dir.file("b c"), "");
    ASSERT_EQ(mkdir(m_dir.file("d").c_str(), 0755), 0);
    NSmartPtr<NArray> names = fm()->contentsOfDirectoryAtPath(str(m_dir.path()), nullptr);
    ASSERT_TRUE(names);
    // The listing has no promised order, so it is compared as a set. A set would swallow a name
    // listed twice, which is why the count is checked separately.
    std::set<std::string> listed;
    for (uint64_t i = 0; i < names->count(); ++i)
        listed.insert(utf8(NQueryClass<NString>(names->objectAtIndexNR(i))));
    EXPECT_EQ(listed, namesIn(m_dir.path()));
    EXPECT_EQ(names->count(), 3u);

    NSmartPtr<NError> error;
    EXPECT_FALSE(fm()->contentsOfDirectoryAtPath(str(m_dir.file("missing")), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->result(), NResultFileNotFound);
}

TEST_F(FileManager, EnumeratorWalksOneLevel)
{
    writeFile(m_dir.file("one"), "1");
    writeFile(m_dir.file("two"), "22");
    writeFile(m_dir.file("three"), "333");
    ASSERT_EQ(mkdir(m_dir.file("sub").c_str(), 0755), 0);
    // Must not turn up in the walk: the enumerator lists "sub" but does not go down into it.
    writeFile(m_dir.file("sub/inner"), "");

    NSmartPtr<NDirectoryEnumerator> enumerator = fm()->enumeratorAtPath(str(m_dir.path()));
    ASSERT_TRUE(enumerator);
    std::set<std::string> seen;
    // fileType, fileSize and fileAttributes take no name; they describe the entry that the latest
    // nextObject returned, so they have to be asked before the next step. The files hold 1, 2 and
    // 3 bytes, so an answer belonging to another entry would be noticed.
    while (NSmartPtr<NObject> next = enumerator->nextObject()) {
        std::string name = utf8(NQueryClass<NString>(next.get()));
        seen.insert(name);
        if (name == "sub") {
            EXPECT_EQ(utf8(enumerator->fileType()), "kNFileManagerFileTypeDirectory");
        } else {
            EXPECT_EQ(utf8(enumerator->fileType()), "kNFileManagerFileTypeRegular");
            EXPECT_EQ(enumerator->fileSize(), int64_t(readFile(m_dir.file(name)).size()));
            NSmartPtr<NDictionary> attributes = enumerator->fileAttributes();
            ASSERT_TRUE(attributes);
            EXPECT_EQ(attributes->integerForKey(kNFileManagerFileSize), int64_t(readFile(m_dir.file(name)).size()));
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three", "sub"}));
    // Asking again after the end must give null once more and not start the walk over.
    EXPECT_FALSE(enumerator->nextObject());

    // There are two forms of the call: this one returns a result code and fills the pointer, the
    // other returns the enumerator or null. Both have to report a missing folder.
    NSmartPtr<NDirectoryEnumerator> missing;
    EXPECT_EQ(fm()->enumeratorAtPath(str(m_dir.file("missing")), missing), NResultFileNotFound);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(fm()->enumeratorAtPath(str(m_dir.file("missing"))));
}

// Some file systems give no type in their listings: "." and ".." are still
// the directory's own entries, known by name.
TEST(DirectoryEnumeratorPosix, DotEntriesAreKnownByNameWhateverTheType)
{
    struct Case {
        const char* name;
        unsigned char type;
        bool listed;
    };
    // The last four names begin with dots or have no known type yet are ordinary entries. They
    // guard against a test of the first character alone, or of the type alone.
    const Case cases[] = {
        {".", DT_DIR, false},  {"..", DT_DIR, false}, {".", DT_UNKNOWN, false}, {"..", DT_UNKNOWN, false},
        {"...", DT_DIR, true}, {".a", DT_REG, true},  {"a", DT_UNKNOWN, true},  {"..b", DT_UNKNOWN, true},
    };
    for (const Case& c : cases) {
        // Zeroing the whole entry matters: strncpy is given one byte less than the array holds, so
        // the last byte stays zero and the name is terminated.
        struct dirent entry {};
        entry.d_type = c.type;
        strncpy(entry.d_name, c.name, sizeof(entry.d_name) - 1);
        EXPECT_EQ(NDirectoryEnumeratorPosix::isListedEntry(&entry), c.listed) << c.name << " " << int(c.type);
    }
}

// ---------------------------------------------------------------- links

TEST_F(FileManager, SymbolicLinks)
{
    const std::string link = m_dir.file("link");
    // The target does not exist, and creating the link must not mind. The checks at the end of
    // this test rely on that.
    EXPECT_EQ(fm()->createSymlinkAtPathToPath(str(link), NSTR("target")), 0);
    EXPECT_TRUE(fm()->isSymlinkAtPath(str(link)));
    NSmartPtr<NString> target;
    EXPECT_EQ(fm()->destinationOfSymlinkAtPath(str(link), target), 0);
    EXPECT_EQ(utf8(target), "target");

    // A target longer than a first guess of a buffer comes back whole.
    std::string longTarget;
    for (int i = 0; i < 30; ++i)
        longTarget +=
            "/a-folder-name-of-some-length-" + std::to_string(i) + "-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    // Keeps the test honest if the text above is ever shortened. The target must also stay below
    // 4096 bytes, the most that Linux accepts for a link.
    ASSERT_GT(longTarget.size(), 2048u);
    const std::string longLink = m_dir.file("long");
    ASSERT_EQ(symlink(longTarget.c_str(), longLink.c_str()), 0);
    EXPECT_EQ(fm()->destinationOfSymlinkAtPath(str(longLink), target), 0);
    EXPECT_EQ(utf8(target), longTarget);

    writeFile(m_dir.file("plain"), "");
    EXPECT_FALSE(fm()->isSymlinkAtPath(str(m_dir.file("plain"))));
    // Reading the destination of a plain file is a general failure, not "not found", since the
    // entry is there but is no link.
    EXPECT_EQ(fm()->destinationOfSymlinkAtPath(str(m_dir.file("plain")), target), NResultFail);
    // An existing link is left in place and not pointed at the new target.
    EXPECT_EQ(fm()->createSymlinkAtPathToPath(str(link), NSTR("other")), NResultFileExists);
    EXPECT_EQ(fm()->createSymlinkAtPathToPath(str(m_dir.file("x")), NString::string()), NResultInvalidArguments);

    // Starts as true so that the false expected below has to be written by the call.
    bool isDirectory = true;
    // The second argument says whether to follow the link. With false the link itself is found;
    // with true the search goes on to "target", which does not exist, so the same path is reported
    // as missing.
    EXPECT_TRUE(fm()->fileExistsAtPath(str(link), false, &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(fm()->fileExistsAtPath(str(link), true, &isDirectory));
}

// ------------------------------------------------------- whole-file reading

namespace {
// A handle that delivers a few bytes a read, as pipes and some file
// systems do.
class TrickleHandle : public NFileHandlePosix {
public:
    // Cuts each request to at most 7 bytes and reports the true number through count. A reader
    // that takes a short read for the end of the file would stop after the first 7 bytes.
    NResult read(void* buffer, uint64_t length, uint64_t* count) override
    {
        return NFileHandlePosix::read(buffer, length < 7 ? length : 7, count);
    }
};

class TrickleManager : public NFileManagerPosix {
public:
    // Replaces only the opening of files; the rest is inherited, so contentsAtPath sees short
    // reads because it opens its file through this virtual method. The out pointer is set on
    // success alone, and after a failure the caller's pointer is left as it was.
    NResult fileHandleForReadingAtPath(NString* path, NSmartPtr<NFileHandle>& out) override
    {
        NSmartPtr<TrickleHandle> handle = NNew<TrickleHandle>();
        NResult result = handle->initForRead(path);
        if (result == 0)
            out = handle;
        return result;
    }
};
} // namespace

TEST_F(FileManager, ContentsAtPath)
{
    // An empty file must give a data object of length 0, because null is the answer for a file
    // that cannot be read.
    writeFile(m_dir.file("empty"), "");
    NSmartPtr<NMutableData> empty = fm()->contentsAtPath(str(m_dir.file("empty")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_FALSE(fm()->contentsAtPath(str(m_dir.file("missing"))));

    // Makes 7855 bytes of varying digits. At 7 bytes a read the trickling manager needs more than
    // 1100 reads, and a chunk lost, repeated or out of place changes the text.
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += std::to_string(i * 7919) + ",";
    writeFile(m_dir.file("numbers"), bytes);
    NSmartPtr<TrickleManager> trickle = NNew<TrickleManager>();
    // The cast gives both list elements the same pointer type, which the braced list needs in
    // order to be deduced. The same file is read with full and with short reads and must come out
    // equal.
    for (NFileManager* manager : {fm(), static_cast<NFileManager*>(trickle.get())}) {
        NSmartPtr<NMutableData> data = manager->contentsAtPath(str(m_dir.file("numbers")));
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(static_cast<const char*>(data->bytes()), data->length()), bytes);
    }
}

// ------------------------------------------------------- whole-file writing

TEST_F(FileManager, CreateFileReplacesWholeOrNotAtAll)
{
    const std::string path = m_dir.file("file");
    NSmartPtr<NData> data = NMutableData::mutableDataWithBytes("new contents", 12);
    EXPECT_EQ(fm()->createFileAtPath(str(path), data, nullptr), 0);
    EXPECT_EQ(readFile(path), "new contents");
    // A new file gets 0666 less the mask of 022.
    EXPECT_EQ(modeOf(path), mode_t(S_IFREG | 0644));

    // A replaced file keeps its permissions; null data touches nothing.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(fm()->createFileAtPath(str(path), NMutableData::mutableDataWithBytes("abc", 3), nullptr), 0);
    EXPECT_EQ(readFile(path), "abc");
    EXPECT_EQ(modeOf(path), mode_t(S_IFREG | 0600));
    // Null data is a failure and not a request for an empty file: an existing file keeps its
    // contents, and a missing one is not created.
    EXPECT_EQ(fm()->createFileAtPath(str(path), nullptr, nullptr), NResultFail);
    EXPECT_EQ(readFile(path), "abc");
    EXPECT_EQ(fm()->createFileAtPath(str(m_dir.file("none")), nullptr, nullptr), NResultFail);
    EXPECT_FALSE(exists(m_dir.file("none")));
    // A folder that is not there cannot take the file.
    EXPECT_EQ(
        fm()->createFileAtPath(str(m_dir.file("no-folder/file")), NMutableData::mutableDataWithBytes("a", 1), nullptr),
        NResultFail);

    // Through a link, the file it names is replaced and the link stays.
    const std::string link = m_dir.file("link");
    // The target is relative, so it names the file beside the link. Replacing the link itself
    // would leave a regular file under its name, which the S_ISLNK check would show.
    ASSERT_EQ(symlink("file", link.c_str()), 0);
    EXPECT_EQ(fm()->createFileAtPath(str(link), NMutableData::mutableDataWithBytes("via", 3), nullptr), 0);
    EXPECT_EQ(readFile(path), "via");
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    // Exactly two names may remain, so no helper file from any of the writes above is left in the
    // folder.
    EXPECT_EQ(namesIn(m_dir.path()), (std::set<std::string>{"file", "link"}));
}

// A write that fails half way (here the file-size limit) leaves the old
// file as it was, and no scrap beside it.
TEST_F(FileManager, FailedWriteLeavesTheOldFile)
{
    const std::string path = m_dir.file("file");
    writeFile(path, "the old contents");
    // The limit is set in a child process because it would otherwise hold for every later write of
    // the test program, and a lowered hard limit cannot be raised again without privilege.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write fail with EFBIG, so the manager gets to handle the error and clean up.
        signal(SIGXFSZ, SIG_IGN);
        // The new contents are 100000 bytes, so the write can begin but must break off at 4096.
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(100000, 'x');
        NResult result =
            fm()->createFileAtPath(str(path), NMutableData::mutableDataWithBytes(big.data(), big.size()), nullptr);
        // _exit skips destructors and exit handlers, so the child neither tears down the fixture
        // it shares by copy with the parent nor reports test results a second time. The outcome
        // travels back as the exit status.
        _exit(result == NResultFileTooLarge ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(path), "the old contents");
    EXPECT_EQ(namesIn(m_dir.path()), std::set<std::string>{"file"});
}

// ----------------------------------------------------------- copy and move

TEST_F(FileManager, CopyKeepsContentsModesTimesAndExtendedAttributes)
{
    const std::string source = m_dir.file("source");
    ASSERT_EQ(system(("mkdir -p " + source + "/sub").c_str()), 0);
    // The pattern repeats every 251 bytes and includes zero bytes. As 251 does not divide any
    // power of two, a block copied to the wrong place would not match, and 70000 bytes do not fit
    // in one 64 KiB block.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(i * 31 % 251);
    writeFile(source + "/data.bin", binary);
    writeFile(source + "/sub/script", "#!/bin/sh\n");
    // These modes differ from the 0644 and 0755 that fresh files and folders would get, so a copy
    // that forgot to set them is caught.
    ASSERT_EQ(chmod((source + "/sub/script").c_str(), 0751), 0);
    ASSERT_EQ(chmod((source + "/data.bin").c_str(), 0640), 0);
    ASSERT_EQ(symlink("../data.bin", (source + "/sub/link").c_str()), 0);
    ASSERT_EQ(chmod((source + "/sub").c_str(), 0710), 0);
    // Not every file system keeps user attributes. When this first call fails, that part of the
    // check is left out with a printed note, and the rest of the test still runs.
    bool xattrs = setxattr((source + "/data.bin").c_str(), "user.colour", "blue", 4, 0) == 0;
    if (xattrs) {
        ASSERT_EQ(setxattr((source + "/sub").c_str(), "user.note", "folder", 6, 0), 0);
    } else {
        std::printf("[   NOTE   ] extended attributes not checked: %s does not keep user attributes (%s)\n",
                    m_dir.path().c_str(), strerror(errno));
    }
    // Distinct past times, set last (setting attributes moves no mtime, but
    // filling a folder does).
    ASSERT_EQ(system(("touch -h -d '2001-02-03 04:05:06.123456789' " + source + "/sub/link " + source + "/data.bin "
                      + source + "/sub/script " + source + "/sub " + source)
                         .c_str()),
              0);

    const std::string copy = m_dir.file("copy");
    // A folder's own times have to be set after its entries are copied, since each entry created
    // inside moves the folder's modification time forward.
    EXPECT_EQ(fm()->copyItemAtPathToPath(str(source), str(copy)), 0);

    for (const char* file : {"/data.bin", "/sub/script"})
        EXPECT_EQ(system(("cmp -s " + source + file + " " + copy + file).c_str()), 0) << file;
    // Prints only differences, so an empty report means agreement. Links are compared as links
    // through lstat, and the target text must be unchanged, not resolved. The change time is left
    // out because it cannot be set from outside.
    std::string report = runPython("import os, sys\n"
                                   "src, dst, xattrs = sys.stdin.read().split()\n"
                                   "for rel in ['', '/sub', '/data.bin', '/sub/script', '/sub/link']:\n"
                                   "    a, b = os.lstat(src + rel), os.lstat(dst + rel)\n"
                                   "    for field in ['st_mode', 'st_mtime_ns', 'st_size', 'st_uid', 'st_gid']:\n"
                                   "        if getattr(a, field) != getattr(b, field):\n"
                                   "            print(rel, field, getattr(a, field), getattr(b, field))\n"
                                   "if os.readlink(dst + '/sub/link') != '../data.bin':\n"
                                   "    print('link', os.readlink(dst + '/sub/link'))\n"
                                   "if xattrs == '1':\n"
                                   "    for rel, name in [('/data.bin', 'user.colour'), ('/sub', 'user.note')]:\n"
                                   "        if os.getxattr(src + rel, name) != os.getxattr(dst + rel, name):\n"
                                   "            print(rel, name, os.getxattr(dst + rel, name))\n",
                                   source + " " + copy + " " + (xattrs ? "1" : "0"));
    EXPECT_EQ(report, "");

    // The destination must be new; bad arguments are refused.
    EXPECT_EQ(fm()->copyItemAtPathToPath(str(source), str(copy)), NResultFileExists);
    EXPECT_EQ(fm()->copyItemAtPathToPath(NString::string(), str(copy)), NResultInvalidArguments);
    EXPECT_EQ(fm()->copyItemAtPathToPath(str(source), nullptr), NResultInvalidArguments);
    EXPECT_EQ(fm()->copyItemAtPathToPath(str(m_dir.file("missing")), str(m_dir.file("x"))), NResultFileNotFound);
}

TEST_F(FileManager, Move)
{
    writeFile(m_dir.file("a"), "moved");
    EXPECT_EQ(fm()->moveItemAtPathToPath(str(m_dir.file("a")), str(m_dir.file("b"))), 0);
    EXPECT_EQ(readFile(m_dir.file("b")), "moved");
    EXPECT_FALSE(exists(m_dir.file("a")));
    // The earlier move took "a" away, so a second move from there finds nothing.
    EXPECT_EQ(fm()->moveItemAtPathToPath(str(m_dir.file("a")), str(m_dir.file("c"))), NResultFileNotFound);
    EXPECT_EQ(fm()->moveItemAtPathToPath(str(m_dir.file("b")), NString::string()), NResultInvalidArguments);
}
