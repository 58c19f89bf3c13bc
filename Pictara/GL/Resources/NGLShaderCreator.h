// The registrar of a back end's effects. Each shader library (the engine's
// and the chart's, for each graphics interface) derives it and is
// registered in the class factory under "NGLShaderCreator"; the render
// manager creates every one in registration order when it gets a context
// and lets those of the context's interface fill its shader repository.
#pragma once

#include "NClassFactoryTable.h"
#include "NGLTypes.h"
#include "NInherits.h"

class NGLShaderRepo;

class NGLShaderCreator : public NInherits<NGLShaderCreator, NObject, NGLShaderCreator_className> {
public:
    // Registers the creator's effects.
    virtual void createShaders(NGLShaderRepo* repository) const = 0;
    // The graphics interface whose effects it makes.
    virtual NGLAPI api() const = 0;
};
