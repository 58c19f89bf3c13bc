/*
 * Pairs a Qt OpenGL context with the surface it draws to and records in m_current whether GL calls
 * can be sent. The outermost lock decides this and installs the function table; nested locks keep
 * its result.
 */
#include "NGLOSXOpenGLContext.h"

#include <QOpenGLContext>
#include <QSurface>

#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NGLOSXOpenGLContext);

namespace {

const char* const kContextModule = "GLOpenGLView";

// Asks whichever context is current, so the table is loaded only after makeCurrent has succeeded.
void* resolveCurrent(const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

NSmartPtr<NGLOSXOpenGLContext> NGLOSXOpenGLContext::osxContext(const NGLContextParams& params,
                                                               std::unique_ptr<QOpenGLContext> openGLContext,
                                                               QSurface* surface)
{
    NSmartPtr<NGLOSXOpenGLContext> context = NNew<NGLOSXOpenGLContext>();
    context->init(params);
    context->m_openGLContext = std::move(openGLContext);
    context->m_surface = surface;
    return context;
}

NGLOSXOpenGLContext::~NGLOSXOpenGLContext()
{
    if (m_openGLContext && QOpenGLContext::currentContext() == m_openGLContext.get())
        m_openGLContext->doneCurrent();
}

void NGLOSXOpenGLContext::lock()
{
    m_mutex.lock();
    if (m_lockDepth++ > 0)
        return;
    // Tested left to right: makeCurrent is reached only with a valid context and a surface that
    // already has its platform handle.
    m_current = m_openGLContext && m_openGLContext->isValid() && m_surface && m_surface->surfaceHandle()
        && m_openGLContext->makeCurrent(m_surface);
    // The mutex stays held on failure too, so the caller still owes an unlock.
    if (!m_current) {
        if (!m_failureLogged)
            NModuleLog(kContextModule, this, NLogLevelError, "the OpenGL context cannot be made current on the window");
        m_failureLogged = true;
        return;
    }
    if (!m_resolved) {
        m_functions = NGLOpenGLLoadFunctions(resolveCurrent);
        m_resolved = true;
    }
    NGLOpenGLInstallFunctions(m_functions);
}

void NGLOSXOpenGLContext::unlock()
{
    --m_lockDepth;
    m_mutex.unlock();
}
