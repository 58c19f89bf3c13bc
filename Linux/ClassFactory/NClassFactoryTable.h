// The table of classes the class factory can create.
//
// Each entry (one row of g_classFactoryTable) names an abstract class or an
// implementation, says how many implementations (modes) it has and which
// implementation class each mode creates; the position of an entry is its
// class id (X_classId below). Callers keep ids, so an entry never moves: a
// new class gets the next id, its row goes at the end, and
// kClassFactoryEntryCount grows by one. The table's file checks when it is
// compiled that every row sits at its id, that the rows and ids agree in
// number, that each count matches the implementations listed and that no
// class is in the table twice.
//
// The class-name constants of every class in the table are defined with the
// table (in the foundation library), so that the table holds their
// identities although most of the classes live in higher layers; those
// classes declare the constant and must not define it again.
//
// The code that creates an implementation is registered by the library
// that owns the class, when that library is loaded (NClassFactoryRegistration):
// an entry whose library is not linked creates nothing and answers null.
// Which library fills which entry is checked by tests/ClassFactory, which
// lists every library that registers creators, with its implementation
// classes, and the implementations whose library is not built yet.
#pragma once

#include <cstdint>

#include "NInherits.h"

// The class id of each entry, that is its position in the table.
enum : int64_t {
    GrafonMetalShaderCreator_classId = 0,
    GrafonOpenGLShaderCreator_classId = 1,
    NBitmapPlatform_classId = 2,
    NBitmapQuartz_classId = 3,
    NCPUInfo_classId = 4,
    NCPUInfoPosix_classId = 5,
    NDateFormatter_classId = 6,
    NDateFormatterApple_classId = 7,
    NFileManager_classId = 8,
    NFileManagerPosix_classId = 9,
    NFont_classId = 10,
    NFontCoreText_classId = 11,
    NGLFrameBuffer_classId = 12,
    NGLMetalFrameBuffer_classId = 13,
    NGLMetalProgram_classId = 14,
    NGLMetalShaderCreator_classId = 15,
    NGLMetalStateManager_classId = 16,
    NGLMetalTexture_classId = 17,
    NGLMetalVertexBuffer_classId = 18,
    NGLOpenGLFrameBuffer_classId = 19,
    NGLOpenGLProgram_classId = 20,
    NGLOpenGLShadersCreator_classId = 21,
    NGLOpenGLStateManager_classId = 22,
    NGLOpenGLTexture_classId = 23,
    NGLOpenGLVertexBuffer_classId = 24,
    NGLProgram_classId = 25,
    NGLShaderCreator_classId = 26,
    NGLStateManager_classId = 27,
    NGLTexture_classId = 28,
    NGLVertexBuffer_classId = 29,
    NImageDecoder_classId = 30,
    NImageDecoderQuartz_classId = 31,
    NImageEncoder_classId = 32,
    NImageEncoderQuartz_classId = 33,
    NLocale_classId = 34,
    NLocaleApple_classId = 35,
    NNull_classId = 36,
    NSystemDirectories_classId = 37,
    NSystemDirectoriesApple_classId = 38,
};

constexpr int64_t kClassFactoryEntryCount = 39;
// The most implementations one entry has.
constexpr int64_t kClassFactoryMaxModes = 4;

struct TClassFactoryEntry {
    // Its class id, equal to its position.
    int64_t id;
    // The class callers ask for.
    const char* name;
    // How many implementations it has; an entry with one ignores the mode.
    uint64_t count;
    // The implementation class of each mode, null past count.
    const char* implementations[kClassFactoryMaxModes];
};

// The entries in id order, kClassFactoryEntryCount of them.
extern const TClassFactoryEntry g_classFactoryTable[];
// The implementation class that an entry creates with a mode, or null for
// an id or a mode outside the table.
const char* NClassFactoryImplementationName(int64_t id, int64_t mode);

typedef NObject* (*NClassFactoryCreator)();

// Registers the creator of an implementation class. Creators are usually
// registered by a static object of this type in the source file of the
// class. A name that no row of the table names (a test's stand-in) is
// created by asking the factory for that very name.
void NClassFactoryRegisterCreator(const char* implementationName, NClassFactoryCreator creator);
NClassFactoryCreator NClassFactoryFindCreator(const char* implementationName);
// The same, comparing the names' text when byPointer is false.
NClassFactoryCreator NClassFactoryFindCreator(const char* implementationName, bool byPointer);

struct NClassFactoryRegistration {
    NClassFactoryRegistration(const char* implementationName, NClassFactoryCreator creator)
    {
        NClassFactoryRegisterCreator(implementationName, creator);
    }
};

N_DECLARE_CLASSNAME(GrafonMetalShaderCreator);
N_DECLARE_CLASSNAME(GrafonOpenGLShaderCreator);
N_DECLARE_CLASSNAME(NBitmapPlatform);
N_DECLARE_CLASSNAME(NBitmapQuartz);
N_DECLARE_CLASSNAME(NCPUInfo);
N_DECLARE_CLASSNAME(NCPUInfoPosix);
N_DECLARE_CLASSNAME(NDateFormatter);
N_DECLARE_CLASSNAME(NDateFormatterApple);
N_DECLARE_CLASSNAME(NFileManager);
N_DECLARE_CLASSNAME(NFileManagerPosix);
N_DECLARE_CLASSNAME(NFont);
N_DECLARE_CLASSNAME(NFontCoreText);
N_DECLARE_CLASSNAME(NGLFrameBuffer);
N_DECLARE_CLASSNAME(NGLMetalFrameBuffer);
N_DECLARE_CLASSNAME(NGLMetalProgram);
N_DECLARE_CLASSNAME(NGLMetalShaderCreator);
N_DECLARE_CLASSNAME(NGLMetalStateManager);
N_DECLARE_CLASSNAME(NGLMetalTexture);
N_DECLARE_CLASSNAME(NGLMetalVertexBuffer);
N_DECLARE_CLASSNAME(NGLOpenGLFrameBuffer);
N_DECLARE_CLASSNAME(NGLOpenGLProgram);
N_DECLARE_CLASSNAME(NGLOpenGLShadersCreator);
N_DECLARE_CLASSNAME(NGLOpenGLStateManager);
N_DECLARE_CLASSNAME(NGLOpenGLTexture);
N_DECLARE_CLASSNAME(NGLOpenGLVertexBuffer);
N_DECLARE_CLASSNAME(NGLProgram);
N_DECLARE_CLASSNAME(NGLShaderCreator);
N_DECLARE_CLASSNAME(NGLStateManager);
N_DECLARE_CLASSNAME(NGLTexture);
N_DECLARE_CLASSNAME(NGLVertexBuffer);
N_DECLARE_CLASSNAME(NImageDecoder);
N_DECLARE_CLASSNAME(NImageDecoderQuartz);
N_DECLARE_CLASSNAME(NImageEncoder);
N_DECLARE_CLASSNAME(NImageEncoderQuartz);
N_DECLARE_CLASSNAME(NLocale);
N_DECLARE_CLASSNAME(NLocaleApple);
N_DECLARE_CLASSNAME(NNull);
N_DECLARE_CLASSNAME(NSystemDirectories);
N_DECLARE_CLASSNAME(NSystemDirectoriesApple);
