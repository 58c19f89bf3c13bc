/*
 * Turns a class id and mode into an implementation's name, and that name into the function that
 * creates the object. The first step reads a constant table that is checked during compilation;
 * the second searches s_creators, which registrations fill at run time. Names are normally matched
 * by address, so each class-name constant needs a single definition; one overload of
 * NClassFactoryFindCreator() matches by text instead. Registrations take a mutex, while lookups
 * take no lock and rely on s_creatorCount being raised after the new slot is filled.
 */
#include "NClassFactoryTable.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

#include "NDebug.h"

N_DEFINE_CLASSNAME(GrafonMetalShaderCreator);
N_DEFINE_CLASSNAME(GrafonOpenGLShaderCreator);
N_DEFINE_CLASSNAME(NBitmapPlatform);
N_DEFINE_CLASSNAME(NBitmapQuartz);
N_DEFINE_CLASSNAME(NCPUInfo);
N_DEFINE_CLASSNAME(NCPUInfoPosix);
N_DEFINE_CLASSNAME(NDateFormatter);
N_DEFINE_CLASSNAME(NDateFormatterApple);
N_DEFINE_CLASSNAME(NFileManager);
N_DEFINE_CLASSNAME(NFileManagerPosix);
N_DEFINE_CLASSNAME(NFont);
N_DEFINE_CLASSNAME(NFontCoreText);
N_DEFINE_CLASSNAME(NGLFrameBuffer);
N_DEFINE_CLASSNAME(NGLMetalFrameBuffer);
N_DEFINE_CLASSNAME(NGLMetalProgram);
N_DEFINE_CLASSNAME(NGLMetalShaderCreator);
N_DEFINE_CLASSNAME(NGLMetalStateManager);
N_DEFINE_CLASSNAME(NGLMetalTexture);
N_DEFINE_CLASSNAME(NGLMetalVertexBuffer);
N_DEFINE_CLASSNAME(NGLOpenGLFrameBuffer);
N_DEFINE_CLASSNAME(NGLOpenGLProgram);
N_DEFINE_CLASSNAME(NGLOpenGLShadersCreator);
N_DEFINE_CLASSNAME(NGLOpenGLStateManager);
N_DEFINE_CLASSNAME(NGLOpenGLTexture);
N_DEFINE_CLASSNAME(NGLOpenGLVertexBuffer);
N_DEFINE_CLASSNAME(NGLProgram);
N_DEFINE_CLASSNAME(NGLShaderCreator);
N_DEFINE_CLASSNAME(NGLStateManager);
N_DEFINE_CLASSNAME(NGLTexture);
N_DEFINE_CLASSNAME(NGLVertexBuffer);
N_DEFINE_CLASSNAME(NImageDecoder);
N_DEFINE_CLASSNAME(NImageDecoderQuartz);
N_DEFINE_CLASSNAME(NImageEncoder);
N_DEFINE_CLASSNAME(NImageEncoderQuartz);
N_DEFINE_CLASSNAME(NLocale);
N_DEFINE_CLASSNAME(NLocaleApple);
N_DEFINE_CLASSNAME(NNull);
N_DEFINE_CLASSNAME(NSystemDirectories);
N_DEFINE_CLASSNAME(NSystemDirectoriesApple);

// One row per class: its id, its name, how many implementations it has and
// the implementation class of each mode. New classes go at the end.
constexpr TClassFactoryEntry g_classFactoryTable[] = {
    {GrafonMetalShaderCreator_classId, GrafonMetalShaderCreator_className, 1, {GrafonMetalShaderCreator_className}},
    {GrafonOpenGLShaderCreator_classId, GrafonOpenGLShaderCreator_className, 1, {GrafonOpenGLShaderCreator_className}},
    {NBitmapPlatform_classId, NBitmapPlatform_className, 1, {NBitmapQuartz_className}},
    {NBitmapQuartz_classId, NBitmapQuartz_className, 1, {NBitmapQuartz_className}},
    {NCPUInfo_classId, NCPUInfo_className, 1, {NCPUInfoPosix_className}},
    {NCPUInfoPosix_classId, NCPUInfoPosix_className, 1, {NCPUInfoPosix_className}},
    {NDateFormatter_classId, NDateFormatter_className, 1, {NDateFormatterApple_className}},
    {NDateFormatterApple_classId, NDateFormatterApple_className, 1, {NDateFormatterApple_className}},
    {NFileManager_classId, NFileManager_className, 1, {NFileManagerPosix_className}},
    {NFileManagerPosix_classId, NFileManagerPosix_className, 1, {NFileManagerPosix_className}},
    {NFont_classId, NFont_className, 1, {NFontCoreText_className}},
    {NFontCoreText_classId, NFontCoreText_className, 1, {NFontCoreText_className}},
    {NGLFrameBuffer_classId,
     NGLFrameBuffer_className,
     2,
     {NGLMetalFrameBuffer_className, NGLOpenGLFrameBuffer_className}},
    {NGLMetalFrameBuffer_classId, NGLMetalFrameBuffer_className, 1, {NGLMetalFrameBuffer_className}},
    {NGLMetalProgram_classId, NGLMetalProgram_className, 1, {NGLMetalProgram_className}},
    {NGLMetalShaderCreator_classId, NGLMetalShaderCreator_className, 1, {NGLMetalShaderCreator_className}},
    {NGLMetalStateManager_classId, NGLMetalStateManager_className, 1, {NGLMetalStateManager_className}},
    {NGLMetalTexture_classId, NGLMetalTexture_className, 1, {NGLMetalTexture_className}},
    {NGLMetalVertexBuffer_classId, NGLMetalVertexBuffer_className, 1, {NGLMetalVertexBuffer_className}},
    {NGLOpenGLFrameBuffer_classId, NGLOpenGLFrameBuffer_className, 1, {NGLOpenGLFrameBuffer_className}},
    {NGLOpenGLProgram_classId, NGLOpenGLProgram_className, 1, {NGLOpenGLProgram_className}},
    {NGLOpenGLShadersCreator_classId, NGLOpenGLShadersCreator_className, 1, {NGLOpenGLShadersCreator_className}},
    {NGLOpenGLStateManager_classId, NGLOpenGLStateManager_className, 1, {NGLOpenGLStateManager_className}},
    {NGLOpenGLTexture_classId, NGLOpenGLTexture_className, 1, {NGLOpenGLTexture_className}},
    {NGLOpenGLVertexBuffer_classId, NGLOpenGLVertexBuffer_className, 1, {NGLOpenGLVertexBuffer_className}},
    {NGLProgram_classId, NGLProgram_className, 2, {NGLMetalProgram_className, NGLOpenGLProgram_className}},
    {NGLShaderCreator_classId,
     NGLShaderCreator_className,
     4,
     {GrafonMetalShaderCreator_className, GrafonOpenGLShaderCreator_className, NGLMetalShaderCreator_className,
      NGLOpenGLShadersCreator_className}},
    {NGLStateManager_classId,
     NGLStateManager_className,
     2,
     {NGLMetalStateManager_className, NGLOpenGLStateManager_className}},
    {NGLTexture_classId, NGLTexture_className, 2, {NGLMetalTexture_className, NGLOpenGLTexture_className}},
    {NGLVertexBuffer_classId,
     NGLVertexBuffer_className,
     2,
     {NGLMetalVertexBuffer_className, NGLOpenGLVertexBuffer_className}},
    {NImageDecoder_classId, NImageDecoder_className, 1, {NImageDecoderQuartz_className}},
    {NImageDecoderQuartz_classId, NImageDecoderQuartz_className, 1, {NImageDecoderQuartz_className}},
    {NImageEncoder_classId, NImageEncoder_className, 1, {NImageEncoderQuartz_className}},
    {NImageEncoderQuartz_classId, NImageEncoderQuartz_className, 1, {NImageEncoderQuartz_className}},
    {NLocale_classId, NLocale_className, 1, {NLocaleApple_className}},
    {NLocaleApple_classId, NLocaleApple_className, 1, {NLocaleApple_className}},
    {NNull_classId, NNull_className, 1, {NNull_className}},
    {NSystemDirectories_classId, NSystemDirectories_className, 1, {NSystemDirectoriesApple_className}},
    {NSystemDirectoriesApple_classId, NSystemDirectoriesApple_className, 1, {NSystemDirectoriesApple_className}},
};

namespace {

// Counted from the array itself, so comparing it with kClassFactoryEntryCount below exposes a row
// or an id that was added alone. It is signed to match the ids.
constexpr int64_t kRowCount = int64_t(std::size(g_classFactoryTable));

// Every row sits at its id, names a class, and lists exactly count
// implementations.
consteval bool rowsAreWellFormed()
{
    for (int64_t id = 0; id < kRowCount; ++id) {
        const TClassFactoryEntry& entry = g_classFactoryTable[id];
        // The position test is what lets NClassFactoryImplementationName() index the table by id
        // instead of searching it.
        if (entry.id != id || !entry.name || entry.count < 1 || entry.count > uint64_t(kClassFactoryMaxModes))
            return false;
        // Checks both directions: modes below count need a name and the rest must be null. With a
        // count of 2, a single name fails at mode 1 and a third name fails at mode 2. Array
        // elements a row does not list are null.
        for (int64_t mode = 0; mode < kClassFactoryMaxModes; ++mode)
            if ((entry.implementations[mode] != nullptr) != (uint64_t(mode) < entry.count))
                return false;
    }
    return true;
}

// Clang does not compare the addresses of two class names in a constant
// expression; the GCC builds make these checks.
#if !defined(__clang__)
// No class is in the table twice (lookups by name find the first row).
consteval bool namesAreUnique()
{
    // Starting at id + 1 compares each pair once and never a row with itself. The comparison is of
    // addresses, as in the lookups, not of text.
    for (int64_t id = 0; id < kRowCount; ++id)
        for (int64_t other = id + 1; other < kRowCount; ++other)
            if (g_classFactoryTable[id].name == g_classFactoryTable[other].name)
                return false;
    return true;
}

// Whether the implementation of that row and mode is named by an earlier
// row, or an earlier mode of the same row.
consteval bool namedBefore(int64_t id, uint64_t mode)
{
    const char* implementation = g_classFactoryTable[id].implementations[mode];
    // Earlier rows are searched through all their modes, the row itself only below `mode`. For
    // example, NBitmapQuartz is new at row 2, mode 0, but at row 3 it is found in row 2 and so
    // counts as named before.
    for (int64_t row = 0; row <= id; ++row)
        for (uint64_t m = 0; m < (row == id ? mode : g_classFactoryTable[row].count); ++m)
            if (g_classFactoryTable[row].implementations[m] == implementation)
                return true;
    return false;
}

// How many different implementation classes the table names, that is how
// many creators can be registered.
consteval int implementationCount()
{
    int count = 0;
    // Each class is counted where it is first named. The 39 rows name 24 different classes,
    // because an abstract class and its implementation's own row lead to the same name.
    for (int64_t id = 0; id < kRowCount; ++id)
        for (uint64_t mode = 0; mode < g_classFactoryTable[id].count; ++mode)
            count += namedBefore(id, mode) ? 0 : 1;
    return count;
}

#endif

} // namespace

// This equality also makes kClassFactoryEntryCount a valid bound for indexing the table at run
// time.
static_assert(kRowCount == kClassFactoryEntryCount, "one row per class id: add the class id and the row together");
static_assert(rowsAreWellFormed(), "a row is out of place or its count does not match its implementations");
#if !defined(__clang__)
static_assert(namesAreUnique(), "a class is in the table twice");
#endif

// Indexes the table by id and then picks the mode. An entry with one implementation ignores the
// mode, even one out of range: id 4 with mode 7 still gives NCPUInfoPosix_className. With several,
// the mode must lie below count: id 26 gives NGLMetalShaderCreator_className for mode 2 and null
// for mode 4.
const char* NClassFactoryImplementationName(int64_t id, int64_t mode)
{
    if (id < 0 || id >= kClassFactoryEntryCount)
        return nullptr;
    const TClassFactoryEntry& entry = g_classFactoryTable[id];
    if (entry.count == 1)
        return entry.implementations[0];
    if (mode < 0 || uint64_t(mode) >= entry.count)
        return nullptr;
    return entry.implementations[mode];
}

// ------------------------------------------------------ creator registry

namespace {
// One registered creator. The fields are atomic because lookups read them while a registration may
// be writing. Once a slot is published its name stays the same, but its creator can be replaced.
struct CreatorSlot {
    std::atomic<const char*> name;
    std::atomic<NClassFactoryCreator> creator;
};
// The table's implementations and a few stand-ins of the tests.
constexpr int kMaxCreators = 64;
#if !defined(__clang__)
// Guards the table's own classes; names registered from outside the table take slots as well, so
// the room left for them shrinks as the table grows.
static_assert(implementationCount() <= kMaxCreators, "more implementation classes than creator slots");
#endif
// The slots, the count and the mutex are constant-initialised, so they are ready before any static
// NClassFactoryRegistration runs, whatever order the source files are initialised in. Slots from 0
// to s_creatorCount - 1 are in use and none is ever removed.
CreatorSlot s_creators[kMaxCreators];
std::atomic<int> s_creatorCount{0};
std::mutex s_registrationMutex;
} // namespace

// Adds a creator, or replaces the one already held under the same name address, so the last
// registration wins and uses no further slot. The name's pointer is stored, not its text, so the
// string must stay alive as long as lookups can happen. It must not be null, because the text
// lookup hands it to strcmp.
void NClassFactoryRegisterCreator(const char* implementationName, NClassFactoryCreator creator)
{
    std::lock_guard<std::mutex> lock(s_registrationMutex);
    // Relaxed is enough here, since the mutex already orders this read after earlier
    // registrations.
    int count = s_creatorCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (s_creators[i].name.load(std::memory_order_relaxed) == implementationName) {
            // Release pairs with the acquire load in the lookups: whoever gets the new creator
            // also sees what was written before it was registered.
            s_creators[i].creator.store(creator, std::memory_order_release);
            return;
        }
    }
    NAssert(count < kMaxCreators, "too many class factory creators");
    // The slot is filled first and the count raised last, with release. In the other order a
    // lookup could reach a slot whose name is still null.
    s_creators[count].creator.store(creator, std::memory_order_relaxed);
    s_creators[count].name.store(implementationName, std::memory_order_relaxed);
    s_creatorCount.store(count + 1, std::memory_order_release);
}

NClassFactoryCreator NClassFactoryFindCreator(const char* implementationName)
{
    // Acquire pairs with the release store of the count, so every slot below it is seen filled and
    // its name can be read relaxed. A registration that finishes after this load is missed by this
    // call. Null means that no creator has been registered under this address.
    int count = s_creatorCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (s_creators[i].name.load(std::memory_order_relaxed) == implementationName)
            return s_creators[i].creator.load(std::memory_order_acquire);
    return nullptr;
}

NClassFactoryCreator NClassFactoryFindCreator(const char* implementationName, bool byPointer)
{
    if (byPointer)
        return NClassFactoryFindCreator(implementationName);
    // strcmp cannot take null; the address lookup needs no such test because it never reads the
    // text.
    if (!implementationName)
        return nullptr;
    // The same publication rule as in the address lookup. If two registered names have equal text
    // at different addresses, the earlier registration is found.
    int count = s_creatorCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (strcmp(s_creators[i].name.load(std::memory_order_relaxed), implementationName) == 0)
            return s_creators[i].creator.load(std::memory_order_acquire);
    return nullptr;
}
