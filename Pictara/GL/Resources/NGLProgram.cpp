/*
 * Builds shader programs from several kinds of source along one path: get a bare program from the
 * state manager, attach it, run the init that fits the source, then answer the program or null.
 * The two helpers hold the shared steps, so the factories differ only in the init they call and
 * the name they log. A failing init is an ordinary outcome, reported by null, while a null state
 * manager or a null new program trips an assertion.
 */
#include "NGLProgram.h"

#include "NDebug.h"
#include "NGLStateManager.h"

namespace {

NSmartPtr<NGLProgram> attachedProgram(NGLStateManager* stateManager)
{
    NParameterAssert(stateManager != nullptr);
    NSmartPtr<NGLProgram> program = stateManager->createProgram();
    NAssert(program != nullptr, "Pictara: failed to create shader program");
    // Attached before any init runs, so an init can reach the manager through stateManager().
    program->setStateManager(stateManager);
    return program;
}

// Turns an init's result into the factory's answer. Only NResultOK passes; any other value,
// positive or negative, is logged and gives null.
NSmartPtr<NGLProgram> initialised(NSmartPtr<NGLProgram> program, NResult result, const char* init)
{
    if (result == NResultOK)
        return program;
    NModuleLog("GLProgram", program.get(), NLogLevelError, "%s failed: %d", init, int(result));
    return nullptr;
}

} // namespace

NSmartPtr<NGLProgram> NGLProgram::programWithCode(NGLEffectCode* code, NGLStateManager* stateManager)
{
    NSmartPtr<NGLProgram> program = attachedProgram(stateManager);
    // The program is copied into the call, not moved, so the init call still finds it valid
    // whichever argument is evaluated first.
    return initialised(program, program->initWithCode(code), "initWithCode");
}

NSmartPtr<NGLProgram> NGLProgram::programWithVertexAndFragmentCode(NString* vertex, NString* fragment,
                                                                   NGLStateManager* stateManager)
{
    NSmartPtr<NGLProgram> program = attachedProgram(stateManager);
    return initialised(program, program->initWithVertexAndFragmentCode(vertex, fragment),
                       "initWithVertexAndFragmentCode");
}

NSmartPtr<NGLProgram> NGLProgram::programWithVertexAndFragmentBytes(NData* vertex, NData* fragment,
                                                                    NDictionary* uniforms,
                                                                    NGLStateManager* stateManager)
{
    NSmartPtr<NGLProgram> program = attachedProgram(stateManager);
    return initialised(program, program->initWithVertexAndFragmentBytes(vertex, fragment, uniforms),
                       "initWithVertexAndFragmentBytes");
}

NSmartPtr<NGLProgram> NGLProgram::programWithEffectCode(NString* code, NGLStateManager* stateManager)
{
    NSmartPtr<NGLProgram> program = attachedProgram(stateManager);
    return initialised(program, program->initWithEffectCode(code), "initWithEffectCode");
}

NSmartPtr<NGLProgram> NGLProgram::programWithVertexAndFragmentNames(NString* vertex, NString* fragment,
                                                                    NDictionary* uniforms,
                                                                    NGLStateManager* stateManager)
{
    NSmartPtr<NGLProgram> program = attachedProgram(stateManager);
    return initialised(program, program->initWithVertexAndFragmentNames(vertex, fragment, uniforms),
                       "initWithVertexAndFragmentNames");
}

NSmartPtr<NGLProgram> NGLProgram::programWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex,
                                                                             NString* fragment, NDictionary* uniforms,
                                                                             NGLStateManager* stateManager)
{
    NSmartPtr<NGLProgram> program = attachedProgram(stateManager);
    return initialised(program, program->initWithVertexAndFragmentNamesInLibrary(library, vertex, fragment, uniforms),
                       "initWithVertexAndFragmentNamesInLibrary");
}

NResult NGLProgram::initWithVertexAndFragmentNamesInLibrary(NData*, NString*, NString*, NDictionary*)
{
    // Not NResultOK, so the library factory answers null for a back end that does not override
    // this.
    return NResultNotImplemented;
}

// A back end that overrides one reload hides the other overloads in its own class unless it brings
// them in with a using declaration.
NResult NGLProgram::reload(NString*, NString*) { return NResultNotImplemented; }
NResult NGLProgram::reload(NData*, NData*, NDictionary*) { return NResultNotImplemented; }
NResult NGLProgram::reload(NString*) { return NResultNotImplemented; }
NResult NGLProgram::reload(NString*, NString*, NDictionary*) { return NResultNotImplemented; }
