// A render tree that shows a group of zoomers with the 2D view of the
// chart's rotate tree (its source) but antialiases them its own way. The
// chart puts each run of consecutive zoomers that want the same
// antialiasing into a cloning tree of their own (GrafonZoomerGrouping.h),
// rendered after the rotate tree and drawn over its image.
//
// Every frame the tree takes the source's 2D transform and per-frame
// record (applyRemapping), so the zoomers under it zoom and pan with the
// rotate tree's. It follows the source's adaptive antialiasing: with it
// off, interactions are ignored and an inactive tree becomes active again
// at the end of the next frame; with it on, interactionsBegan makes the
// tree inactive, and after interactionsEnded it becomes active at the end
// of the first rendered frame in which no new frame is asked for and no
// transaction entry affects rendering; that frame asks for one more,
// drawn antialiased. A colour-picking pass also makes it inactive.
//
// By mode (GrafonAntialiasingMode):
//   0  on screen at scale 1 in every state;
//   1  active: into its own target at the source's supersample scale,
//      shown through FXAA (effect 50); inactive: on screen;
//   2  always through its own frame buffers: active at the supersample
//      scale through FXAA, inactive at scale 1 through the plain texture
//      effect (2). Two frame buffers without depth or stencil swap when the
//      wanted size changes, so a texture is made only when neither has it.
// On screen the tree clears nothing outside colour-picking passes: it
// draws over the image below it. Offscreen it clears colour only, to
// transparent black (white when picking); a picking pass never draws the
// tree's quad. When everything displayed under the tree is a drawer that
// knows where it draws (GrafonSolidDrawer::coveredAreaNonatomic), held
// directly or by zoomers, and they draw somewhere, the quad is drawn only
// over the cells of the frame those places touch, grown by the filter's
// reach: elsewhere the image is clear and the filter gives nothing.
//
// Properties (keys 29 to 32; others go to NGLRenderTree):
//   29 antialiasing mode (NNumber int; null: 0), then switches antialiasing
//      on when the mode is not 0, else off
//   30 interactions ended (NNumber bool; null: false), set only
//   31 antialiasing active: set switches (null: off), get the active flag
//   32 marks the colour-picking cache invalid (any value), set only; the
//      next frame without rendering transaction entries asks for a cached
//      picking pass (colorPickingCached reports it)
#pragma once

#include <cstdint>

#include "GrafonCloningSource.h"
#include "GrafonRenderTypes.h"
#include "NGLRenderTree.h"

N_DECLARE_CLASSNAME(GrafonCloningRenderTree);

enum : int32_t {
    GrafonCloningRenderTreeAntialiasingModePropKey = 29,
    GrafonCloningRenderTreeInteractionsEndedPropKey = 30,
    GrafonCloningRenderTreeAntialiasingPropKey = 31,
    GrafonCloningRenderTreeInvalidColorPickingCachePropKey = 32,
    GrafonCloningRenderTreeLastPropKey = 32,
};

class GrafonCloningRenderTree
    : public NInherits<GrafonCloningRenderTree, NGLRenderTree, GrafonCloningRenderTree_className> {
public:
    GrafonCloningRenderTree();
    ~GrafonCloningRenderTree() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render tree's defaults, effect 50, clear mask 0, no depth buffer
    // or depth writes, colour picking on, no frustum culling, clipped to
    // its bounds; its projection is only what setOrtho and setProjection
    // give, never one made from the frame.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    void createInternalStructure() override;

    // Written by the chart when it makes the tree, before it is drawn.
    GrafonCloningSource* sourceTree() const { return m_source; }
    void setSourceTree(GrafonCloningSource* source) { m_source = source; }

    // ------------------------------------------------------- any thread
    GrafonAntialiasingMode antialiasingMode() const;
    void setAntialiasingMode(GrafonAntialiasingMode mode);
    bool isAntialiasingOn() const;
    void switchAntialiasing(bool on);
    // Nothing when the source's adaptive antialiasing is off.
    void interactionsBegan();
    void interactionsEnded();
    void invalidateColorPickingCache();

    // ------------------------------------------------------ render side
    void switchAntialiasingNonatomic(bool on);
    // Makes the current frame buffer's texture the wanted size (frame x
    // content scale x sample scale), swapping with the spare buffer.
    void updateFrameBuffer();
    GrafonAntialiasingMode antialiasingModeNonatomic() const { return m_mode; }
    bool antialiasingActiveNonatomic() const { return m_active; }
    NGLFrameBuffer* currentFrameBufferNonatomic() const { return m_current; }

protected:
    bool textureReadyNonatomic() const override;

private:
    NGLStateManager* stateManager() const;
    void useEffect(int32_t key);
    void setOffscreenNonatomic(bool offscreen);
    NSmartPtr<NGLFrameBuffer> newFrameBuffer() const;

    GrafonCloningSource* m_source = nullptr; // not owned
    GrafonAntialiasingMode m_mode = GrafonAntialiasingModeOff;
    bool m_active = false;
    bool m_interactionsEnded = false;
    bool m_colorPickingCacheInvalid = false;
    NSmartPtr<NGLFrameBuffer> m_current;
    NSmartPtr<NGLFrameBuffer> m_spare;
};
