// Which rows of the class-factory table the built libraries fill.
//
// The table (Linux/ClassFactory) names the implementation class that each
// row creates with each mode; the library that owns an implementation
// registers its creator when it is loaded. A registration that is lost (a
// static object removed, or a source file the build no longer takes) leaves
// its rows answering null, which nothing else would notice before a caller
// met the null. This program links every library that registers creators
// and registers nothing itself, so every row it finds filled is filled by a
// library.
//
// When a library that registers creators is added to the build: link it to
// this program (tests/CMakeLists.txt) and move its classes from
// kLibrariesNotBuiltYet to kBuiltLibraries. A row added to the table fails
// EveryImplementationBelongsToOneLibrary until its implementation is listed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "NClassFactory.h"
#include "NClassFactoryTable.h"

namespace {

struct Library {
    // The CMake target, whose shared object holds the creators.
    const char* target;
    // The implementation classes it registers creators for.
    std::vector<const char*> implementations;
};

// The libraries of this build that register creators, lowest layer first.
const Library kBuiltLibraries[] = {
    {"corvala",
     {NCPUInfoPosix_className, NDateFormatterApple_className, NFileManagerPosix_className, NLocaleApple_className,
      NNull_className, NSystemDirectoriesApple_className}},
    {"pictara",
     {NBitmapQuartz_className, NFontCoreText_className, NImageDecoderQuartz_className, NImageEncoderQuartz_className}},
    {"pictara_gl_metal",
     {NGLMetalFrameBuffer_className, NGLMetalProgram_className, NGLMetalShaderCreator_className,
      NGLMetalStateManager_className, NGLMetalTexture_className, NGLMetalVertexBuffer_className}},
    {"pictara_gl_opengl",
     {NGLOpenGLFrameBuffer_className, NGLOpenGLProgram_className, NGLOpenGLShadersCreator_className,
      NGLOpenGLStateManager_className, NGLOpenGLTexture_className, NGLOpenGLVertexBuffer_className}},
    {"grafon", {GrafonMetalShaderCreator_className, GrafonOpenGLShaderCreator_className}},
};

// Implementations whose library is not built yet: the rows and modes that
// create them must answer null. Every library that registers creators is
// built now.
const std::vector<Library> kLibrariesNotBuiltYet = {};

// The built library that registers the implementation, or null.
const Library* builtLibraryOf(const char* implementation)
{
    for (const Library& library : kBuiltLibraries)
        for (const char* listed : library.implementations)
            if (listed == implementation)
                return &library;
    return nullptr;
}

std::string rowAndMode(int64_t id, uint64_t mode)
{
    const TClassFactoryEntry& entry = g_classFactoryTable[id];
    return "row " + std::to_string(id) + " (" + entry.name + ") mode " + std::to_string(mode) + " ("
        + entry.implementations[mode] + ")";
}

// The file name of the shared object that holds the code at that address.
std::string sharedObjectOf(const void* code)
{
    Dl_info info{};
    if (!dladdr(code, &info) || !info.dli_fname)
        return "";
    std::string path = info.dli_fname;
    return path.substr(path.rfind('/') + 1);
}

} // namespace

TEST(ClassFactoryRegistration, EveryImplementationBelongsToOneLibrary)
{
    std::multiset<const char*> listed;
    for (const Library& library : kBuiltLibraries)
        listed.insert(library.implementations.begin(), library.implementations.end());
    for (const Library& library : kLibrariesNotBuiltYet)
        listed.insert(library.implementations.begin(), library.implementations.end());
    std::set<const char*> named;
    for (int64_t id = 0; id < kClassFactoryEntryCount; ++id)
        for (uint64_t mode = 0; mode < g_classFactoryTable[id].count; ++mode)
            named.insert(g_classFactoryTable[id].implementations[mode]);

    for (const char* implementation : named)
        EXPECT_EQ(listed.count(implementation), 1u)
            << implementation << " is created by the table: list it once, under the library that registers it";
    for (const char* implementation : listed)
        EXPECT_TRUE(named.count(implementation)) << implementation << " is listed but no row of the table creates it";
}

TEST(ClassFactoryRegistration, BuiltLibrariesFillTheirRowsAndTheOtherRowsAnswerNull)
{
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    for (int64_t id = 0; id < kClassFactoryEntryCount; ++id) {
        const TClassFactoryEntry& entry = g_classFactoryTable[id];
        for (uint64_t mode = 0; mode < entry.count; ++mode) {
            const char* implementation = entry.implementations[mode];
            const Library* library = builtLibraryOf(implementation);
            NSmartPtr<NObject> made = factory->instanceById(id, int64_t(mode));
            if (!library) {
                EXPECT_EQ(made.get(), nullptr)
                    << rowAndMode(id, mode) << " is filled, but its library is listed as not built yet";
                continue;
            }
            if (!made) {
                ADD_FAILURE() << rowAndMode(id, mode) << " is empty: " << library->target << " no longer registers "
                              << implementation;
                continue;
            }
            EXPECT_EQ(made->className(), implementation) << rowAndMode(id, mode);
            EXPECT_NE(made->queryClass(entry.name), nullptr) << rowAndMode(id, mode) << ": not the class asked for";
            EXPECT_EQ(made->retainCount(), 1) << rowAndMode(id, mode);
        }
    }
}

#ifdef VISTRANE_SHARED_LIBRARIES
TEST(ClassFactoryRegistration, EachCreatorComesFromTheLibraryListedForIt)
{
    for (const Library& library : kBuiltLibraries) {
        for (const char* implementation : library.implementations) {
            NClassFactoryCreator creator = NClassFactoryFindCreator(implementation);
            ASSERT_NE(creator, nullptr) << implementation;
            EXPECT_EQ(sharedObjectOf(reinterpret_cast<const void*>(creator)),
                      std::string("lib") + library.target + ".so")
                << implementation;
        }
    }
}
#endif
