// The scene objects that are drawn, one class each for what they add:
//
// - NGLShadedObject: the effect that draws the object (key 10) and the one
//   used while it is selected (key 11), normally chosen by an integer key
//   from the render manager's shader repository, and the colour-picking
//   ids the render manager gave the object.
// - NGLPolyObject: the model (key 12); the object's bounding box follows
//   the model: a model with a defined box replaces it, a model with an
//   undefined box leaves it as it was, no model zeroes it.
// - NGLTexturedObject: a bitmap (key 13), the GPU texture made from it on
//   the render side (key 14, set only) and the filtering mode (key 15).
// - NGLLODObject: a poly object that picks one model out of several levels
//   of detail (key 13, set only) by the size it covers on screen.
//
// The classes draw nothing themselves; their subclasses use these members
// in render. Effects, models and textures are linked to the render
// manager's state manager on the render side, and given back to the render
// side for release when the object goes, so their GPU objects die there.
#pragma once

#include <cstdint>

#include "NGLSceneObject.h"
#include "NTRawArray.h"

#include "NGLEffect.h"

N_DECLARE_CLASSNAME(NGLShadedObject);

enum : int32_t {
    NGLShadedObjectEffectPropKey = 10,
    NGLShadedObjectSelectionEffectPropKey = 11,
    NGLShadedObjectLastPropKey = 11,
};

// The key of the engine's textured effect: a bitmap drawn over the object's
// colour, which sprites, bars and the other textured controls use.
constexpr int32_t NGLTexturedEffectKey = 3;

class NGLShadedObject : public NInherits<NGLShadedObject, NGLSceneObject, NGLShadedObject_className> {
public:
    ~NGLShadedObject() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    // Render side: retains the effect and links it to the render manager's
    // state manager (none yet: linked later by whoever draws).
    virtual void setEffectNonatomic(NGLEffect* effect);
    virtual void setSelectionEffectNonatomic(NGLEffect* effect);
    NGLEffect* effectNonatomic() const { return m_effect; }
    NGLEffect* selectionEffectNonatomic() const { return m_selectionEffect; }

    // Any thread.
    void setEffect(NGLEffect* effect);
    void setSelectionEffect(NGLEffect* effect);
    // The repository's effect for the key, or null when it has none.
    void setEffectKey(int32_t key);
    void setSelectionEffectKey(int32_t key);
    // The key of the effect as the calling thread sees it; 0 without one.
    int32_t effectKey() const;
    int32_t selectionEffectKey() const;

    // The 24-bit colour-picking ids of the object.
    NTRawArray<uint32_t>& pickingIds() { return m_pickingIds; }

private:
    void setLinked(NSmartPtr<NGLEffect>& slot, NGLEffect* effect);
    int32_t keyOf(int key) const;

    NSmartPtr<NGLEffect> m_effect;
    NSmartPtr<NGLEffect> m_selectionEffect;
    NTRawArray<uint32_t> m_pickingIds;
};
