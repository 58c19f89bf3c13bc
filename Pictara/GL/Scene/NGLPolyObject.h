// A shaded object drawn from a model (key 12); see NGLShadedObject.h for
// the family. boundingBox() is the model's box as the calling thread sees
// it (a zero box without model), so layout measures the model.
#pragma once

#include <cstdint>

#include "NGLShadedObject.h"

class NGLModel;

N_DECLARE_CLASSNAME(NGLPolyObject);

enum : int32_t {
    NGLPolyObjectModelPropKey = 12,
    NGLPolyObjectLastPropKey = 12,
};

class NGLPolyObject : public NInherits<NGLPolyObject, NGLShadedObject, NGLPolyObject_className> {
public:
    ~NGLPolyObject() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    NGLBoundingBox boundingBox() const override;

    // Any thread: posts key 12.
    virtual void setModel(NGLModel* model);
    // Whole vertices and triangles of the model; 0 without model.
    virtual int32_t vertexCount() const;
    virtual int32_t polygonCount() const;
    // The model key of the model's settings; 0 without model.
    int32_t modelKey() const;
    NSmartPtr<NGLModel> model() const;

    // Render side: retains the model and links it to the state manager; a
    // defined model box replaces the object's box, an undefined one leaves
    // it, a null model zeroes it.
    void setModelNonatomic(NGLModel* model);
    NGLModel* modelNonatomic() const { return m_model; }

protected:
    NSmartPtr<NGLModel> m_model;
};
