// The table of classes the class factory can create.
//
// Each entry names an abstract class or an implementation and says how many
// implementations it has; the position of an entry is its class id. The
// class-name constants of every class in the table are defined with the
// table (in the foundation library), so that the table holds their
// identities although most of the classes live in higher layers; those
// classes declare the constant and must not define it again.
//
// The code that creates an implementation is registered by the library
// that owns the class, when that library is loaded (NClassFactoryRegistration):
// an entry whose library is not linked creates nothing and answers null.
#pragma once

#include <cstdint>

#include "NInherits.h"

struct TClassFactoryEntry {
    const char* name;
    uint64_t count;
};

// The entries in id order, ending with an entry whose name is null.
extern const TClassFactoryEntry g_classFactoryModules[];
// The implementation class that an entry creates with a mode, or null for
// an id or a mode outside the table.
const char* NClassFactoryImplementationName(int64_t id, int64_t mode);

typedef NObject* (*NClassFactoryCreator)();

// Registers the creator of an implementation class (one of the table's
// names). Creators are usually registered by a static object of this type
// in the source file of the class.
void NClassFactoryRegisterCreator(const char* implementationName, NClassFactoryCreator creator);
NClassFactoryCreator NClassFactoryFindCreator(const char* implementationName);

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
