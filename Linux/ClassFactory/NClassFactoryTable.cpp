#include "NClassFactoryTable.h"

#include <atomic>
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

const TClassFactoryEntry g_classFactoryModules[] = {
    {GrafonMetalShaderCreator_className, 1}, // 0
    {GrafonOpenGLShaderCreator_className, 1},
    {NBitmapPlatform_className, 1},
    {NBitmapQuartz_className, 1},
    {NCPUInfo_className, 1},
    {NCPUInfoPosix_className, 1}, // 5
    {NDateFormatter_className, 1},
    {NDateFormatterApple_className, 1},
    {NFileManager_className, 1},
    {NFileManagerPosix_className, 1},
    {NFont_className, 1}, // 10
    {NFontCoreText_className, 1},
    {NGLFrameBuffer_className, 2},
    {NGLMetalFrameBuffer_className, 1},
    {NGLMetalProgram_className, 1},
    {NGLMetalShaderCreator_className, 1}, // 15
    {NGLMetalStateManager_className, 1},
    {NGLMetalTexture_className, 1},
    {NGLMetalVertexBuffer_className, 1},
    {NGLOpenGLFrameBuffer_className, 1},
    {NGLOpenGLProgram_className, 1}, // 20
    {NGLOpenGLShadersCreator_className, 1},
    {NGLOpenGLStateManager_className, 1},
    {NGLOpenGLTexture_className, 1},
    {NGLOpenGLVertexBuffer_className, 1},
    {NGLProgram_className, 2}, // 25
    {NGLShaderCreator_className, 4},
    {NGLStateManager_className, 2},
    {NGLTexture_className, 2},
    {NGLVertexBuffer_className, 2},
    {NImageDecoder_className, 1}, // 30
    {NImageDecoderQuartz_className, 1},
    {NImageEncoder_className, 1},
    {NImageEncoderQuartz_className, 1},
    {NLocale_className, 1},
    {NLocaleApple_className, 1}, // 35
    {NNull_className, 1},
    {NSystemDirectories_className, 1},
    {NSystemDirectoriesApple_className, 1},
    {nullptr, 0},
};

// What each entry creates, by mode; an entry with one implementation
// ignores the mode.
const char* NClassFactoryImplementationName(int64_t id, int64_t mode)
{
    static const char* const kImplementations[][4] = {
        {GrafonMetalShaderCreator_className},
        {GrafonOpenGLShaderCreator_className},
        {NBitmapQuartz_className},
        {NBitmapQuartz_className},
        {NCPUInfoPosix_className},
        {NCPUInfoPosix_className},
        {NDateFormatterApple_className},
        {NDateFormatterApple_className},
        {NFileManagerPosix_className},
        {NFileManagerPosix_className},
        {NFontCoreText_className},
        {NFontCoreText_className},
        {NGLMetalFrameBuffer_className, NGLOpenGLFrameBuffer_className},
        {NGLMetalFrameBuffer_className},
        {NGLMetalProgram_className},
        {NGLMetalShaderCreator_className},
        {NGLMetalStateManager_className},
        {NGLMetalTexture_className},
        {NGLMetalVertexBuffer_className},
        {NGLOpenGLFrameBuffer_className},
        {NGLOpenGLProgram_className},
        {NGLOpenGLShadersCreator_className},
        {NGLOpenGLStateManager_className},
        {NGLOpenGLTexture_className},
        {NGLOpenGLVertexBuffer_className},
        {NGLMetalProgram_className, NGLOpenGLProgram_className},
        {GrafonMetalShaderCreator_className, GrafonOpenGLShaderCreator_className,
         NGLMetalShaderCreator_className, NGLOpenGLShadersCreator_className},
        {NGLMetalStateManager_className, NGLOpenGLStateManager_className},
        {NGLMetalTexture_className, NGLOpenGLTexture_className},
        {NGLMetalVertexBuffer_className, NGLOpenGLVertexBuffer_className},
        {NImageDecoderQuartz_className},
        {NImageDecoderQuartz_className},
        {NImageEncoderQuartz_className},
        {NImageEncoderQuartz_className},
        {NLocaleApple_className},
        {NLocaleApple_className},
        {NNull_className},
        {NSystemDirectoriesApple_className},
        {NSystemDirectoriesApple_className},
    };
    constexpr int64_t kCount = sizeof(kImplementations) / sizeof(kImplementations[0]);
    if (id < 0 || id >= kCount)
        return nullptr;
    int64_t count = int64_t(g_classFactoryModules[id].count);
    if (count == 1)
        return kImplementations[id][0];
    if (mode < 0 || mode >= count)
        return nullptr;
    return kImplementations[id][mode];
}

// ------------------------------------------------------ creator registry

namespace {
struct CreatorSlot {
    std::atomic<const char*> name;
    std::atomic<NClassFactoryCreator> creator;
};
constexpr int kMaxCreators = 64;
CreatorSlot s_creators[kMaxCreators];
std::atomic<int> s_creatorCount{0};
std::mutex s_registrationMutex;
} // namespace

void NClassFactoryRegisterCreator(const char* implementationName, NClassFactoryCreator creator)
{
    std::lock_guard<std::mutex> lock(s_registrationMutex);
    int count = s_creatorCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (s_creators[i].name.load(std::memory_order_relaxed) == implementationName) {
            s_creators[i].creator.store(creator, std::memory_order_release);
            return;
        }
    }
    NAssert(count < kMaxCreators, "too many class factory creators");
    s_creators[count].creator.store(creator, std::memory_order_relaxed);
    s_creators[count].name.store(implementationName, std::memory_order_relaxed);
    s_creatorCount.store(count + 1, std::memory_order_release);
}

NClassFactoryCreator NClassFactoryFindCreator(const char* implementationName)
{
    int count = s_creatorCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (s_creators[i].name.load(std::memory_order_relaxed) == implementationName)
            return s_creators[i].creator.load(std::memory_order_acquire);
    return nullptr;
}
