// A poly object with a bitmap (key 13), the GPU texture made from it on
// the render side (key 14, set only: never read back) and the texture's
// filtering mode (key 15); see NGLShadedObject.h for the family.
//
// Setting a bitmap on an object without texture makes one (from the render
// manager's state manager, once there is one) with the filtering mode set
// before; the texture then takes the bitmap. A null bitmap releases the
// texture too.
#pragma once

#include <cstdint>

#include "NGLPolyObject.h"
#include "NGeometry.h"

#include "NBitmap.h"
#include "NGLTexture.h"

N_DECLARE_CLASSNAME(NGLTexturedObject);

enum : int32_t {
    NGLTexturedObjectBitmapPropKey = 13,
    NGLTexturedObjectTexturePropKey = 14,
    NGLTexturedObjectFilteringModePropKey = 15,
    NGLTexturedObjectLastPropKey = 15,
};

class NGLTexturedObject : public NInherits<NGLTexturedObject, NGLPolyObject, NGLTexturedObject_className> {
public:
    ~NGLTexturedObject() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    virtual void setBitmapNonatomic(NBitmap* bitmap);
    virtual void setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode);
    void setTextureNonatomic(NGLTexture* texture) { m_texture = texture; }
    NBitmap* bitmapNonatomic() const { return m_bitmap; }
    NGLTexture* textureNonatomic() const { return m_texture; }
    NGLTextureFilteringMode textureFilteringModeNonatomic() const { return m_filteringMode; }

    // Any thread.
    void setBitmap(NBitmap* bitmap);
    // Null without bitmap.
    NSmartPtr<NBitmap> bitmap() const;
    void setTexture(NGLTexture* texture);
    void setTextureFilteringMode(NGLTextureFilteringMode mode);
    NGLTextureFilteringMode textureFilteringMode() const;
    // The bitmap's pixel size x GUI scale / content scale, each dimension
    // rounded half away from zero; (0, 0) without bitmap.
    NIntSize bitmapSize() const;
    NIntSize bitmapSizeNonatomic() const;

protected:
    // Keeps the bitmap without handing it to the texture: for objects that
    // draw into their bitmap and upload it themselves.
    void storeBitmapNonatomic(NBitmap* bitmap) { m_bitmap = bitmap; }

private:
    NSmartPtr<NGLTexture> m_texture;
    NSmartPtr<NBitmap> m_bitmap;
    NGLTextureFilteringMode m_filteringMode = NGLTextureFilteringModeLinear;
};
