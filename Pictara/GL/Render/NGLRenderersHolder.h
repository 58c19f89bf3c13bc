// Keeps the render side's list of the render trees drawn each frame
// (property key 3). Other threads change the list through the render
// manager (addRenderer and its siblings), which post a whole new list as
// key 3; the list drawn changes when a commit applies it.
#pragma once

#include "NArray.h"
#include "NGLObject.h"

N_DECLARE_CLASSNAME(NGLRenderersHolder);

enum : int32_t {
    NGLRenderersHolderRenderersPropKey = 3,
};

class NGLRenderersHolder : public NInherits<NGLRenderersHolder, NGLObject, NGLRenderersHolder_className> {
public:
    NGLRenderersHolder();

    // Key 3 takes an NArray (null empties the list).
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Keeps the pointer without a reference.
    void setRenderManager(NGLRenderManager* renderManager) override;
    NGLRenderManager* owner() const { return m_owner; }

    // Render side: the list as last applied, never null.
    NArray* renderersNonatomic() const { return m_renderers; }

private:
    NSmartPtr<NArray> m_renderers;
    NGLRenderManager* m_owner = nullptr;
};
