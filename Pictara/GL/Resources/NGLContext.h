// The rendering context a host view hands to the render manager: a copy of
// the creation record (NGLContextParams) and the lock that brackets each
// frame. The base's lock and unlock do nothing; a back end's context
// subclass adds what it needs behind them. The render manager reads the
// record's api (to choose the state manager and the shader creators), the
// offscreen flag (each frame) and the three scales, which its scale setters
// overwrite in place.
#pragma once

#include "NGLTypes.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLContext);

class NGLContext : public NInherits<NGLContext, NObject, NGLContext_className> {
public:
    static NSmartPtr<NGLContext> context(const NGLContextParams& params);

    // Copies the whole record.
    virtual void init(const NGLContextParams& params);
    virtual void lock();
    virtual void unlock();

    const NGLContextParams& params() const { return m_params; }
    NGLContextParams& params() { return m_params; }

private:
    NGLContextParams m_params;
};
