#include "NGLRenderersHolder.h"

N_DEFINE_CLASSNAME(NGLRenderersHolder);

NGLRenderersHolder::NGLRenderersHolder() : m_renderers(NNew<NArray>()) {}

bool NGLRenderersHolder::setValueForProp(NObject* value, int key)
{
    if (key != NGLRenderersHolderRenderersPropKey)
        return NGLObject::setValueForProp(value, key);
    NArray* list = NQueryClass<NArray>(value);
    // A copy: the poster may go on editing a mutable list it still holds.
    m_renderers = list ? NArray::arrayWithArray(list) : NNew<NArray>();
    return true;
}

NSmartPtr<NObject> NGLRenderersHolder::getValueForProp(int key) const
{
    if (key != NGLRenderersHolderRenderersPropKey)
        return NGLObject::getValueForProp(key);
    return m_renderers;
}

void NGLRenderersHolder::setRenderManager(NGLRenderManager* renderManager) { m_owner = renderManager; }
