// Shared helpers of the chart core's tests: repositories filled by the
// chart's creators, and the texts and tables of what they registered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GrafonEffectCode.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonOpenGLShaderCreator.h"
#include "NGLEffect.h"
#include "NGLShaderRepo.h"
#include "TestSupport.h"

namespace grafontest {

constexpr int32_t kFirstKey = 9;
constexpr int32_t kLastKey = 60;

// A repository that the chart creator of the interface filled.
inline NSmartPtr<NGLShaderRepo> chartRepository(NGLAPI api)
{
    NSmartPtr<NGLShaderRepo> repository = NNew<NGLShaderRepo>();
    if (api == NGLAPIMetal)
        GrafonMetalShaderCreator().createShaders(repository);
    else
        GrafonOpenGLShaderCreator().createShaders(repository);
    return repository;
}

inline NGLEffectTypedSourceCode* sourceCode(NGLShaderRepo* repository, int32_t key)
{
    NSmartPtr<NGLEffect> effect = repository->effectForKey(key);
    return effect ? NQueryClass<NGLEffectTypedSourceCode>(effect->code()) : nullptr;
}

inline NGLEffectTypedLibraryNames* libraryCode(NGLShaderRepo* repository, int32_t key)
{
    NSmartPtr<NGLEffect> effect = repository->effectForKey(key);
    return effect ? NQueryClass<NGLEffectTypedLibraryNames>(effect->code()) : nullptr;
}

// The registered uniform of that name in a Metal effect (absent: -1).
inline NGLUniform metalUniform(NGLShaderRepo* repository, int32_t key, const char* name)
{
    NGLEffectTypedLibraryNames* code = libraryCode(repository, key);
    return code ? code->uniformNamed(testsupport::str(name)) : NGLUniform::absent();
}

// The keys of the border effects, which measure their border with
// fragment derivatives, and of the anti-aliasing pass.
inline bool isBorderKey(int32_t key) { return key == 28 || key == 42 || key == 44 || key == 48 || key == 49; }
inline bool usesEffectCode(int32_t key) { return isBorderKey(key) || key == 50; }

inline size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Runs a shell command; answers its exit status (-1 when it could not be
// run) with its standard output and error in `output`.
int runCommand(const std::string& command, std::string& output);

} // namespace grafontest
