/*
 * Creates a context in two steps, allocation then the virtual init, and leaves locking empty for
 * subclasses.
 */
#include "NGLContext.h"

N_DEFINE_CLASSNAME(NGLContext);

NSmartPtr<NGLContext> NGLContext::context(const NGLContextParams& params)
{
    NSmartPtr<NGLContext> context = NNew<NGLContext>();
    context->init(params);
    return context;
}

void NGLContext::init(const NGLContextParams& params) { m_params = params; }

void NGLContext::lock() {}

void NGLContext::unlock() {}
