// The engine context of the OpenGL host view: a Qt OpenGL context (owned)
// and the window it draws into. lock() takes the context's own lock, makes
// the OpenGL context current on the window and installs its function table
// (the back end sends every call through it); unlock() releases the lock
// and leaves the OpenGL context current, as a window's context stays. The
// table is resolved the first time the context is current.
//
// isCurrent() tells, under the lock, whether the OpenGL context could be
// made current: a window without a surface yet (never shown) or a context
// that could not be created cannot be, and a frame must then send nothing
// (a failure is logged once per context).
#pragma once

#include <memory>

#include "NGLContext.h"
#include "NGLOpenGLFunctions.h"
#include "NMutexInlineRec.h"

class QOpenGLContext;
class QSurface;

N_DECLARE_CLASSNAME(NGLOSXOpenGLContext);

class NGLOSXOpenGLContext : public NInherits<NGLOSXOpenGLContext, NGLContext, NGLOSXOpenGLContext_className> {
public:
    // A new context holding the OpenGL context and a copy of the params.
    static NSmartPtr<NGLOSXOpenGLContext> osxContext(const NGLContextParams& params,
                                                     std::unique_ptr<QOpenGLContext> openGLContext, QSurface* surface);
    ~NGLOSXOpenGLContext() override;

    void lock() override;
    void unlock() override;

    QOpenGLContext* openGLContext() const { return m_openGLContext.get(); }
    bool isCurrent() const { return m_current; }
    const NGLOpenGLFunctions& functions() const { return m_functions; }
    // The window goes: nothing is made current on it again.
    void detachSurface() { m_surface = nullptr; }

private:
    NMutexInlineRec m_mutex;
    std::unique_ptr<QOpenGLContext> m_openGLContext;
    QSurface* m_surface = nullptr;
    NGLOpenGLFunctions m_functions;
    bool m_resolved = false;
    bool m_current = false;
    bool m_failureLogged = false;
    int m_lockDepth = 0;
};
