// A drawable: one image of a layer, handed out by nextDrawable and shown when
// a command buffer presents it.
#pragma once

#include <cstdint>

#include "VmtlObject.h"

namespace vmtl {

class Layer;
class Texture;

class Drawable : public Object {
public:
    Texture* texture() const { return m_texture.get(); }
    Layer* layer() const { return m_layer.get(); }
    uint64_t drawableID() const { return m_drawableID; }

    ~Drawable() override;

protected:
    Drawable(Ref<Layer> layer, Ref<Texture> texture);

    Ref<Layer> m_layer;
    Ref<Texture> m_texture;
    uint64_t m_drawableID;
};

} // namespace vmtl
