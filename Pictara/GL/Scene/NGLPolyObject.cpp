/*
 * Holds the model of a scene object and answers for its box and counts. setModel posts the model
 * as a property, and setValueForProp hands the committed value to setModelNonatomic, which links
 * it and takes over its box. The measuring getters start from model(), the calling thread's view,
 * and not from m_model.
 */
#include "NGLPolyObject.h"

#include "NGLModel.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NGLPolyObject);

NGLPolyObject::~NGLPolyObject()
{
    // The model goes to the render manager for destruction; without a manager the smart pointer
    // simply lets go of it.
    if (m_renderManager && m_model)
        m_renderManager->addToTransactionForDestruction(m_model);
}

bool NGLPolyObject::setValueForProp(NObject* value, int key)
{
    if (key != NGLPolyObjectModelPropKey)
        return NGLShadedObject::setValueForProp(value, key);
    // A value that is not a model casts to null and so clears the current model.
    setModelNonatomic(NQueryClass<NGLModel>(value));
    return true;
}

NSmartPtr<NObject> NGLPolyObject::getValueForProp(int key) const
{
    if (key != NGLPolyObjectModelPropKey)
        return NGLShadedObject::getValueForProp(key);
    return m_model;
}

void NGLPolyObject::setModelNonatomic(NGLModel* model)
{
    m_model = model;
    if (!model) {
        m_boundingBox.zero();
        return;
    }
    // The result is not checked here; NGLModelDisplayer::render links again before it draws.
    model->link(m_renderManager ? m_renderManager->stateManager() : nullptr);
    if (!model->boundingBox().undefined())
        m_boundingBox = model->boundingBox();
}

void NGLPolyObject::setModel(NGLModel* model)
{
    m_renderManager->addToTransaction(this, model, NGLPolyObjectModelPropKey);
}

NSmartPtr<NGLModel> NGLPolyObject::model() const
{
    return m_renderManager->getAtomicValueFromObject<NGLModel>(this, NGLPolyObjectModelPropKey);
}

NGLBoundingBox NGLPolyObject::boundingBox() const
{
    NSmartPtr<NGLModel> current = model();
    NGLBoundingBox box;
    if (current)
        box = current->boundingBox();
    else
        box.zero();
    return box;
}

int32_t NGLPolyObject::vertexCount() const
{
    NSmartPtr<NGLModel> current = model();
    return current ? int32_t(current->vertexCount()) : 0;
}

int32_t NGLPolyObject::polygonCount() const
{
    NSmartPtr<NGLModel> current = model();
    // Three indices make a triangle and a remainder is dropped: 8 indices count as 2.
    return current ? int32_t(current->indexCount() / 3) : 0;
}

int32_t NGLPolyObject::modelKey() const
{
    NSmartPtr<NGLModel> current = model();
    return current ? current->modelKey() : 0;
}
