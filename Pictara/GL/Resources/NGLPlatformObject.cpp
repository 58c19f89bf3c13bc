/*
 * Keeps a state manager alive for as long as a resource is attached to it.
 */
#include "NGLPlatformObject.h"

#include "NGLStateManager.h"

N_DEFINE_CLASSNAME(NGLPlatformObject);
N_DEFINE_CLASSNAME(MGLContextResource);

NGLPlatformObject::~NGLPlatformObject() = default;

void NGLPlatformObject::setStateManager(NGLStateManager* stateManager) { m_stateManager = stateManager; }
