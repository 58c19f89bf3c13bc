// The base of the GPU resources a back end creates (textures, frame
// buffers, vertex buffers, programs), and the interface of the engine
// objects that own GPU resources without being one (models, effects).
//
// A platform object belongs to one state manager, which it retains. The
// three context operations are the back end's: onLostContext (the graphics
// context is gone: drop the handles), onResetContext (a new one exists:
// rebuild) and cleanup (release every handle for good).
#pragma once

#include "NInherits.h"
#include "NResult.h"

class NGLStateManager;

N_DECLARE_CLASSNAME(NGLPlatformObject);

class NGLPlatformObject : public NInherits<NGLPlatformObject, NObject, NGLPlatformObject_className> {
public:
    ~NGLPlatformObject() override;

    // Retains the new state manager and releases the previous one.
    virtual void setStateManager(NGLStateManager* stateManager);
    virtual NResult onLostContext() = 0;
    virtual NResult onResetContext() = 0;
    virtual NResult cleanup() = 0;

    NGLStateManager* stateManager() const { return m_stateManager; }

protected:
    NSmartPtr<NGLStateManager> m_stateManager;
};

N_DECLARE_CLASSNAME(MGLContextResource);

// A model or an effect in its state manager's pool: told when the context
// goes and comes back, asked to reload its GPU objects, and cleaned up
// with the state manager.
class MGLContextResource : public NMixin<MGLContextResource, MGLContextResource_className> {
public:
    virtual NResult reload() = 0;
    virtual NResult onLostContext() = 0;
    virtual NResult onResetContext() = 0;
    virtual NResult cleanup() = 0;
};
