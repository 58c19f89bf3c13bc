// A control drawn as one textured strip of three sections: a left cap, a
// middle stretched over the rest of the frame, and a right cap, each
// taking its own horizontal range of the texture, so that a small image
// draws at any length without distorting its ends. The base of the
// progress bar, the scroll bar and the sliders.
//
// The bar keeps its geometry in a model of its own (five floats a vertex:
// x, y, z, u, v; dynamic vertices) and rebuilds it when its frame is set,
// once it has a texture: the left cap spans 0 .. L on screen and 0 .. t0
// of the texture, the middle L .. W - R and t1 .. t2, the right cap
// W - R .. W and t3 .. 1; v is 1 at the bottom and 0 at the top. New
// texture coordinates or cap lengths show at the next frame set. The
// vertices are in points; drawing moves them to the frame's origin.
//
// `vertical` is a plain member set by the bar's owner (only the scroll
// bar is ever vertical); the horizontal bar's geometry has no vertical
// form.
//
// Properties (keys 23 to 25; others go to NGLControl; null stores zeros):
//   23 texture coordinates t0, t1, t2, t3 (NGLVectorValue x, y, z, w;
//      0.5, 0.44, 0.56, 0.5 at first)
//   24 left cap length L, 25 right cap length R (NNumber float; 0 at first)
#pragma once

#include <cstdint>

#include "NGLControl.h"
#include "NGLModel.h"

N_DECLARE_CLASSNAME(NGLBar);

enum : int32_t {
    NGLBarTexCoordsPropKey = 23,
    NGLBarLeftClippingEndLengthPropKey = 24,
    NGLBarRightClippingEndLengthPropKey = 25,
    NGLBarLastPropKey = 25,
};

// The message of a bar whose model is smaller than its geometry.
#define NGL_BAR_MODEL_RANGE_MESSAGE "NGLModel: vertex array updating out of range"

class NGLBar : public NInherits<NGLBar, NGLControl, NGLBar_className> {
public:
    NGLBar();

    bool setValueForProp(NObject* value, int key) override;
    // The render manager, the textured effect (key 3) and the bar's model;
    // not the sprite's quad.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // World transform = parent x own transform, published as key 18; no
    // screen offset is recorded.
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The sprite's frame, then the geometry when there is a texture.
    void setFrameNonatomic(const NRect& frame) override;

    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    const float* texCoordsNonatomic() const { return m_texCoords; }
    float leftClippingEndLengthNonatomic() const { return m_leftLength; }
    float rightClippingEndLengthNonatomic() const { return m_rightLength; }

    // ------------------------------------------------------- any thread
    void setTexCoords(float t0, float t1, float t2, float t3);
    void setLeftClippingEndLength(float length);
    void setRightClippingEndLength(float length);

    // Copies `count` floats into the model's vertex array (asserting that
    // it holds as many) and sends them to its vertex buffer from vertex 0.
    static void writeVertices(NGLModel* model, const float* vertices, uint32_t count);

protected:
    // A model of `vertexCount` zeroed vertices of five floats with the indices.
    static NSmartPtr<NGLModel> barModel(uint32_t vertexCount, const uint32_t* indices, uint32_t indexCount);
    // Whether there is something to draw: a texture, a model and an effect
    // with its program.
    bool drawableNonatomic() const;
    // Draws the model's triangles with the texture under `modelView`
    // (projection and context transform added here).
    void drawBar(NGLRenderInfo* info, const NTransform& modelView);
    void setTexCoordsNonatomic(const float* coords);

private:
    bool m_vertical = false;
    float m_texCoords[4] = {0.5f, 0.44f, 0.56f, 0.5f};
    float m_leftLength = 0;
    float m_rightLength = 0;
};
