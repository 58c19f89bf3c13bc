// The chart's main render tree: the viewport in which every series, axis,
// plane and overlay of one chart is drawn, and what the user's pointer does
// to it.
//
// Two regimes share the object, chosen by the engine's draw-in-3D flag:
// - 3D: a scene seen by a camera looking down at the pivot; the engine's
//   single zoom scales it, its angles turn it, pans move the pivot within
//   -1 .. 1 on both axes (springing half-way back past 1 while dragging,
//   at most to 1.9, and bouncing back afterwards).
// - 2D: the unit square mapped onto the frame. The tree keeps a horizontal
//   and a vertical zoom (limits 1 and 10 by default) and the engine's
//   pivot, in content units where 1.0 is the view's width or height at zoom
//   1; the zoomers below apply them from the per-frame GrafonZoomInfo. A
//   pinch zooms one axis or both, by the angle at which it starts (see
//   zoomDirectionForAngle), both always while the zoom mode is 1 or the
//   chart lays out a pie; zoom mode 0 ignores pinches entirely.
//
// Wheel mode (pie and radar charts) turns drags and scrolls into turns of
// the wheel about the plot area's centre, with inertia that slows by 400
// per second; permanent rotation turns a resting 3D chart continuously;
// fitIn3D finds the pivot and zoom that centre and fit the 3D content's
// corners in the plot area.
//
// Antialiasing (mode 0 off, 1 a filter pass, 2 frame buffers of its own
// with supersampling) is switched off while the user interacts and comes
// back at the end of the first frame at rest, which asks for one more
// frame; a colour-picking pass switches it off too. The labels layer is
// drawn after the scene, unfiltered over the filtered image in 3D.
//
// Every prepared frame the tree hands its objects one per-frame record
// (GrafonUserInfo.h): a GrafonUserInfo in 3D, a GrafonZoomInfo in 2D and a
// GrafonWheelInfo in wheel mode, with the pixel scale in its value.
//
// After a gesture the content glides (velocity x 0.95 per frame until at
// most 0.02; a flick component above 1000 is scaled by |c| / 1000 so that
// it carries further), bounces back into the content and the zoom limits,
// and the wheel runs down. With zoom to point on, pinches keep the content
// under the pinch's screen point fixed: the tree remembers that screen
// point and re-anchors on it every frame, through the bounce back into
// the zoom limits, until a pan begins. (It still posts the engine's
// locked point, whose content units are the scroll tree's own.)
//
// Notifications (zero-argument callbacks the chart connects, with connect
// or connectMT as it wants them delivered): zoom changed, zoom changed for
// the main thread, zoom bouncing, zoom set, pan changed, pan ended, pan
// bouncing ended, pan bouncing. They are performed on the thread that
// causes them: the setters' caller, the gesture handlers' (main) thread,
// or the render side's per-frame update.
//
// Threads: the thread-safe accessors post through the render manager's
// transactions and read the newest pending value; prepare and the
// ...Nonatomic operations run on the render side and write their per-frame
// results with setAtomicToObjectInRenderThread, so getters see them at
// once. The pie-layout flag, the zoom mode, the interaction mask, the
// margins and the content corners are plain fields that the chart's
// layout (main thread) writes directly.
//
// Properties (keys 46 to 68; others go to NWGradientRenderTree):
//   46, 47 horizontal, vertical zoom (NNumber; null: 0)
//   48, 49 minimal, maximal directional zoom (NGLNPointValue; null: 0, 0)
//   50, 51 the pivot's x, y (NNumber; null: nothing)
//   52 wheel mode (NNumber bool; false or null also stops the wheel and
//      turns it back to 0)
//   53 wheel angle (NNumber; null: 0)     54 wheel speed (NNumber; null: 0)
//   55 antialiasing mode (NNumber int; null: 0); switches antialiasing on
//      for a mode other than 0, else off
//   56 interactions ended (NNumber bool; null: false)
//   57 antialiasing on (NNumber bool; null: off); reads back whether the
//      tree draws through its own target: never in mode 0, while active in
//      mode 1, always in mode 2
//   58 axes offsets (NGLVectorValue): a vector with w > 0 becomes the
//      target and the previous valid target the start of the transition;
//      w <= 0 clears the start only; null clears both. Reads the target.
//   59 background image frame (NGLRectValue; null: empty)
//   60 pixel scale, 62 transition (NNumber float; null: 0, 1.0)
//   61 zoom to point, 63 permanent rotation X (which lifts the engine's
//      limit of angle X while on), 65 permanent rotation Y, 67 stop at
//      centre (NNumber bool; null: false)
//   64, 66 permanent rotation speeds (NNumber float; null: 0)
//   68 any value: the colour-picking cache is out of date
// Every key reads back, the ones written only by the tree's own callers
// (54, 56, 59, 62, 68) included.
#pragma once

#include <cstdint>

#include "GrafonCloningSource.h"
#include "GrafonUserInfo.h"
#include "NCallback.h"
#include "NGLTypes.h"
#include "NInterpolator.h"
#include "NTransform.h"
#include "NVector.h"
#include "NWGradientRenderTree.h"

class NGLDirectionalZoomEvent;
class NGLPanEvent;

N_DECLARE_CLASSNAME(GrafonRotateRenderTree);

enum : int32_t {
    GrafonRotateRenderTreeHorizontalZoomPropKey = 46,
    GrafonRotateRenderTreeVerticalZoomPropKey = 47,
    GrafonRotateRenderTreeMinDirectionalZoomPropKey = 48,
    GrafonRotateRenderTreeMaxDirectionalZoomPropKey = 49,
    GrafonRotateRenderTreePivotXPropKey = 50,
    GrafonRotateRenderTreePivotYPropKey = 51,
    GrafonRotateRenderTreeWheelModePropKey = 52,
    GrafonRotateRenderTreeWheelAnglePropKey = 53,
    GrafonRotateRenderTreeWheelSpeedPropKey = 54,
    GrafonRotateRenderTreeAntialiasingModePropKey = 55,
    GrafonRotateRenderTreeInteractionsEndedPropKey = 56,
    GrafonRotateRenderTreeAntialiasingPropKey = 57,
    GrafonRotateRenderTreeAxesOffsetsPropKey = 58,
    GrafonRotateRenderTreeBackgroundImageFramePropKey = 59,
    GrafonRotateRenderTreePixelScalePropKey = 60,
    GrafonRotateRenderTreeZoomToPointPropKey = 61,
    GrafonRotateRenderTreeTransitionPropKey = 62,
    GrafonRotateRenderTreePermanentRotationXPropKey = 63,
    GrafonRotateRenderTreePermanentRotationXSpeedPropKey = 64,
    GrafonRotateRenderTreePermanentRotationYPropKey = 65,
    GrafonRotateRenderTreePermanentRotationYSpeedPropKey = 66,
    GrafonRotateRenderTreeStopAtCenterPropKey = 67,
    GrafonRotateRenderTreeColorPickingCacheInvalidPropKey = 68,
    GrafonRotateRenderTreeLastPropKey = 68,
};

// 0 off, 1 a filter pass while antialiasing is active, 2 frame buffers of
// the tree's own with supersampling.
typedef int32_t GrafonAntialiasingMode;

// The bits of the interaction mask that allow turning the wheel.
enum : uint64_t {
    GrafonInteractionRotateX = 4,
    GrafonInteractionRotateY = 8,
};

class GrafonRotateRenderTree
    : public NInherits<GrafonRotateRenderTree, NWGradientRenderTree, GrafonRotateRenderTree_className>,
      public GrafonCloningSource {
public:
    GrafonRotateRenderTree();
    ~GrafonRotateRenderTree() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The background tree's defaults, then effect 50 and the labels layer.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // One frame's motion (not in a picking pass, nor while the pivot or
    // the zoom is animated), then the per-frame record and the content
    // transform for the objects below; the labels layer last.
    NTransform prepare(NGLPrepareInfo* info) override;
    void prepareSubObjects(NGLPrepareInfo* info) override;
    // The background, then the scene straight to the screen or through the
    // tree's own target (with the labels pass in 3D), then the rest rule of
    // adaptive antialiasing and a due colour-picking cache.
    void render(NGLRenderInfo* info) override;
    // The sub-objects, then, in 3D and on screen, the labels layer.
    void renderSubObjects(NGLRenderInfo* info) override;
    // The frame widened to whole points, in pixels.
    NRect scissorRect() override;
    void mainThreadTick() override;
    // The effect, and the plain texturing effect beside it.
    void setEffectNonatomic(NGLEffect* effect) override;
    // 3D draws with a depth buffer, 2D without.
    void setDrawIn3DNonatomic(bool draw) override;
    // Mode 2 keeps its frame buffers itself (updateFrameBuffer).
    void createInternalStructure() override;

    // ------------------------------------------------------------ events
    // Strictly inside the frame less the interaction margin.
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;
    // A button going down stops the inertia; the event goes on unconsumed.
    void handleMouseEvent(NGLMouseEvent* event) override;
    // A first touch beginning stops the inertia; the event goes on.
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;
    // Directional zooms (ignored in zoom mode 0); pans to the wheel in
    // wheel mode (2D, horizontal zoom at most 1, no zoom gesture running),
    // else to the engine's rotate tree; anything else to the engine.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    void panBegan() override;
    void panChanged(const NPoint& translation, const NPoint& velocity) override;
    void panEnded() override;
    // -1 below the middle of the screen or with angle X below 0, else +1.
    int32_t rotationYDeltaSign(const NPoint& point) const override;

    // ------------------------------------------------------- any thread
    float horizontalZoom() const;
    float verticalZoom() const;
    NPoint directionalZoom() const;
    // Post the key(s), then send zoom set.
    void setHorizontalZoom(float zoom);
    void setVerticalZoom(float zoom);
    void setDirectionalZoom(float horizontal, float vertical);
    void setHorizontalZoomAnimated(float zoom, float duration, float delay);
    void setVerticalZoomAnimated(float zoom, float duration, float delay);
    void setDirectionalZoomAnimated(float horizontal, float vertical, float duration, float delay);
    NPoint minDirectionalZoom() const;
    NPoint maxDirectionalZoom() const;
    void setMinDirectionalZoom(const NPoint& zoom);
    void setMaxDirectionalZoom(const NPoint& zoom);
    // 2 (horizontal) below 0.52 rad, 1 (both) below 1.05, else 3 (vertical).
    static GrafonZoomDirection zoomDirectionForAngle(float angle);

    // From the newest pending pivot coordinate, else the current pivot's.
    void setPivotXAnimated(double x, float duration, float delay);
    void setPivotYAnimated(double y, float duration, float delay);
    bool shouldStopAtCenter() const;
    void setShouldStopAtCenter(bool stop);
    bool zoomToPointMode() const;
    void setZoomToPointMode(bool on);

    bool wheelMode() const;
    void setWheelMode(bool on);
    float wheelAngle() const;
    void setWheelAngle(float angle);
    void setWheelAngleAnimated(float angle, float duration, float delay);
    void setWheelAngleAnimatedWithInterpolator(float angle, float duration, float delay,
                                               const NInterpolator& interpolator);
    // A scroll gesture in wheel mode: 0.003 rad per point of travel along
    // the axis that dominates at first; on release the wheel keeps the
    // gesture's speed (at most 800).
    void rotateWheelByScroll(const NPoint& translation, const NPoint& velocity, NGLEventPhase phase);

    // In 2D wheel mode at horizontal zoom 1 or less the wheel stops; else
    // the angles stop gliding.
    void stopInertia();
    // Stops the pan glide, the angles' glide and the wheel.
    void stopAcceleration();

    void interactionsBegan();
    void interactionsEnded();
    void switchAntialiasing(bool on);
    bool isAntialiasingOn() const;
    GrafonAntialiasingMode antialiasingMode() const;
    void setAntialiasingMode(GrafonAntialiasingMode mode);

    NVector axesOffsets() const;
    void setAxesOffsets(const NVector& offsets);
    // Animates the transition from 0 to 1 (1 to 0 when reversed).
    void playTransition(float duration, float delay, bool reverse);
    void resetTransition();
    void stopTransition();

    // Posts a null value as key 68: the colour-picking cache is out of date.
    void invaidateColorPickingCahce();
    // Screen points (y up) to the 2D content's coordinates, (0, 0) in 3D;
    // content (or 3D world) coordinates to screen points.
    NPoint convertPointFromScreenCoordsToGLCoords(const NPoint& point) const;
    NPoint convertPointFromGLCoordsToScreenCoords(const NVector& vector) const;

    float pixelScale() const;
    void setPixelScale(float scale);
    void setFrameForBackgroundImage(const NRect& frame);

    // Permanent rotation: the bool setters also switch antialiasing off and
    // let it come back at rest.
    bool permanentRotationX() const;
    void setPermanentRotationX(bool on);
    float permanentRotationXSpeed() const;
    void setPermanentRotationXSpeed(float speed);
    bool permanentRotationY() const;
    void setPermanentRotationY(bool on);
    float permanentRotationYSpeed() const;
    void setPermanentRotationYSpeed(float speed);

    // Animates pivot and/or zoom to centre and fit the content corners in
    // the plot area; answers the fitted zoom (the current zoom when the
    // zoom is not fitted), 0 without any corner set.
    float fitIn3D(bool position, bool zoom, float duration);
    float alignCenterIn3D(float duration) { return fitIn3D(true, false, duration); }
    // Fits, then sets the zoom limits to the limits the caller gave the
    // tree times the fitted zoom / the scale of the first fit after they
    // were given; nothing more without content or with a scale of 0 or
    // less. The chart passes the base zoom of its last fit, so its limits
    // keep their ratio to the fitted zoom from fit to fit.
    void fitToScreenIn3D(float duration, float scale);
    // The scene units one screen point spans at the centre of the content
    // corners, seen through the projection with this pivot, zoom and these
    // angles (across the line of sight, at that depth); 0 without content,
    // screen or a centre in front of the eye.
    float sceneUnitsPerPointIn3D(const NPoint& pivot, float zoom, float angleX, float angleY) const;

    // -------------------------------------------- plain fields (main thread)
    bool pieLayout() const { return m_pieLayout; }
    void setPieLayout(bool pie) { m_pieLayout = pie; }
    int32_t zoomMode() const { return m_zoomMode; }
    void setZoomMode(int32_t mode) { m_zoomMode = mode; }
    uint64_t interactionMask() const { return m_interactionMask; }
    void setInteractionMask(uint64_t mask) { m_interactionMask = mask; }
    bool adaptiveAntialiasingOff() const override { return m_adaptiveAntialiasingOff; }
    void setAdaptiveAntialiasingOff(bool off) { m_adaptiveAntialiasingOff = off; }
    const NGLMargin& layoutMargin() const { return m_layoutMargin; }
    void setLayoutMargin(const NGLMargin& margin) { m_layoutMargin = margin; }
    const NGLMargin& interactionMargin() const { return m_interactionMargin; }
    void setInteractionMargin(const NGLMargin& margin) { m_interactionMargin = margin; }
    const NVector* contentCorners() const { return m_contentCorners; }
    void setContentCorners(const NVector (&corners)[8]);
    // False until a layout gave the content its box (every corner at the origin).
    bool hasContentCorners() const;
    NGLSceneObject* labelsLayer() const { return m_labelsLayer.get(); }

    // --------------------------------------------------------- render side
    bool updateTransformations2D(float dt);
    bool updateTransformations3D(float dt);
    // Past a limit the factor moves back by 10 x dt x factor per step and
    // stops at the limit (true while moving); without zoom bouncing it is
    // clamped (false).
    bool bounceZoom(double& zoom, double minimum, double maximum, float dt) const;
    bool bounce3D(double& position, double& velocity, float dt, bool allow) const;
    // Past +-1: half-way back (at most 1.9 away) with bouncing, else to 1.
    static void springPan3D(double& position, bool bouncing);
    // The content point under the screen point keeps its place from the
    // old zoom pair to the new one: the pivot moves.
    void snapToLockedPoint2D(const NPoint& point, const NPoint& oldZoom, const NPoint& newZoom,
                             GrafonZoomDirection direction, NPoint& pivot, const NRect& frame, const NRect& screen,
                             const NRect& content, bool wheel, bool stopAtCenter, const NTransform& projection) const;
    void snapToLockedPoint3D(const NPoint& point, float oldZoom, float newZoom, NPoint& pivot, float angleX,
                             float angleY, const NVector& offsets, const NRect& screen,
                             const NTransform& projection) const;
    static void apply3DTransform(NTransform& transform, const NPoint& pivot, float zoom, float angleX, float angleY,
                                 const NVector& offsets);
    static void apply2DTransform(NTransform& transform, const NRect& frame, const NSize& screen, const NPoint& pivot,
                                 const NPoint& zoom, float unused, bool wheel, bool offscreen);
    // Identity through apply2DTransform, and the 2D or wheel record.
    void applyRemapping(NGLPrepareInfo* info, bool offscreen) override;
    void directionalZoomChanged(NGLDirectionalZoomEvent* event);
    void handleWheel(NGLPanEvent* event);
    // An angle after a step of permanent rotation, kept in -2 pi .. 2 pi.
    static float wrapPermanentAngle(float angle);
    void fitPositionIn3D(NPoint& pivot, float zoom, float angleX, float angleY, const NVector& offsets,
                         const NGLMargin& margins, const NTransform& projection, float tolerance) const;
    void fitZoomIn3D(float& zoom, const NPoint& pivot, float angleX, float angleY, const NVector& offsets,
                     const NGLMargin& margins, const NTransform& projection, float tolerance) const;
    // Active or not, by mode: 0 on screen at scale 1; 1 through the
    // tree's target at the supersample scale and the filter while active,
    // else on screen; 2 always through its own frame buffers, while active
    // at the supersample scale through the filter, else at scale 1 through
    // the plain effect.
    void switchAntialiasingNonatomic(bool on);
    // The screen's larger pixel side scaled up to the back end's texture
    // limit, between 1 and 2; the limit is asked once.
    float superSampleScale() override;
    static float superSampleScaleFor(const NSize& pixels, const NIntSize& textureLimits);
    // Mode 2's two frame buffers: the current one gets a texture of the
    // frame's pixel size at the sample scale, swapping with the spare one
    // when that already has it; a texture is made only when neither has.
    void updateFrameBuffer();
    NGLFrameBuffer* spareFrameBufferNonatomic() const { return m_spareFrameBuffer.get(); }
    bool antialiasingActiveNonatomic() const { return m_antialiasingActive; }

    double horizontalZoomNonatomic() const { return m_horizontalZoom; }
    double verticalZoomNonatomic() const { return m_verticalZoom; }
    bool wheelModeNonatomic() const { return m_wheelMode; }
    float wheelAngleNonatomic() const { return m_wheelAngle; }
    double wheelSpeedNonatomic() const { return m_wheelSpeed; }
    GrafonZoomDirection zoomDirection() const { return m_zoomDirection; }
    bool zoomGestureActive() const { return m_zoomGestureActive; }
    float transitionNonatomic() const { return m_transition; }
    float pixelScaleNonatomic() const { return m_pixelScale; }
    bool interactionsEndedNonatomic() const { return m_interactionsEnded; }
    bool colorPickingCacheInvalidNonatomic() const { return m_colorPickingCacheInvalid; }

    // ------------------------------------------------------ notifications
    NCallback<> zoomChangedNotification;
    NCallback<> zoomChangedMainThreadNotification;
    NCallback<> zoomBouncingNotification;
    NCallback<> zoomSetNotification;
    NCallback<> panChangedNotification;
    NCallback<> panEndedNotification;
    NCallback<> panBouncingEndedNotification;
    NCallback<> panBouncingNotification;

private:
    NRect screenRect() const;
    NPoint lockedScreenPoint() const;
    void setLockedScreenPoint(const NPoint& point);
    void lockZoomPoint(const NPoint& location);
    void applyPermanentRotation(float dt);
    NGLEffect* effectForKey(int32_t key) const;
    void renderOffscreen(NGLRenderInfo* info, NGLFrameBuffer* frameBuffer);
    void applyAdaptiveAntialiasing();
    // The 2D transform the conversions and the snap use: the frame's, then
    // the zoomers' of the direction (1 as 4) outside wheel mode.
    NTransform contentTransform2D(const NRect& frame, const NSize& screen, const NPoint& pivot, const NPoint& zoom,
                                  GrafonZoomDirection direction, bool wheel) const;
    void beginZoomGesture();
    void endZoomGesture();
    void panChanged3D(const NPoint& translation, const NPoint& velocity);
    void projectCorners(const NTransform& transform, double& minX, double& maxX, double& minY, double& maxY) const;

    GrafonZoomDirection m_zoomDirection = GrafonZoomDirectionNone;
    double m_horizontalZoom = 1.0;
    double m_verticalZoom = 1.0;
    NPoint m_zoomAtGestureStart{1, 1};
    NPoint m_minDirectionalZoom{1, 1};
    NPoint m_maxDirectionalZoom{10, 10};
    bool m_pieLayout = false;
    bool m_wheelMode = false;
    float m_wheelAngle = 0;
    float m_wheelStartAngle = 0;
    float m_wheelLastPosition = -1;
    float m_wheelLastStep = 0;
    NVector m_wheelStartVector{0, 0, 0, 1};
    double m_wheelSpeed = 0;
    double m_wheelDragSpeed = 0;
    double m_wheelDragDirection = 0;
    bool m_zoomGestureActive = false;
    bool m_zoomBouncingReported = false;
    bool m_panBouncingReported = false;
    GrafonAntialiasingMode m_antialiasingMode = 0;
    bool m_antialiasingActive = false;
    bool m_interactionsEnded = false;
    int32_t m_zoomMode = 1;
    NSmartPtr<NGLSceneObject> m_labelsLayer;
    NVector m_axesOffsetsFrom{0, 0, 0, 0};
    NVector m_axesOffsetsTo{0, 0, 0, 0};
    NVector m_contentCorners[8];
    NGLMargin m_layoutMargin{0, 0, 0, 0};
    NGLMargin m_interactionMargin{0, 0, 0, 0};
    float m_transition = 1.0f;
    uint64_t m_interactionMask = 0xff;
    NRect m_backgroundImageFrame{{0, 0}, {0, 0}};
    float m_pixelScale = 0;
    bool m_zoomToPoint = false;
    bool m_adaptiveAntialiasingOff = false;
    NRect m_contentRectAtPanStart{{0, 0}, {0, 0}};
    bool m_permanentRotationX = false;
    float m_permanentRotationXSpeed = 0;
    bool m_permanentRotationY = false;
    float m_permanentRotationYSpeed = 0;
    bool m_stopAtCenter = false;
    bool m_colorPickingCacheInvalid = false;
    NIntSize m_maxTextureSize{0, 0};
    NSmartPtr<NGLEffect> m_plainEffect;
    NSmartPtr<NGLFrameBuffer> m_spareFrameBuffer;
    // The screen point a zoom-to-point gesture keeps fixed; under the
    // render manager's mutex (set by gestures, read by the frame).
    NPoint m_lockedScreenPoint{-1, -1};
    // The zoom limits as the caller last gave them (with the scale of the
    // fit that took them), and as fitting last set them, so that repeated
    // fits scale the caller's limits; used by the thread that lays the
    // chart out.
    float m_callerMinZoom = 0;
    float m_callerMaxZoom = 0;
    float m_callerMinZoomScale = 1;
    float m_callerMaxZoomScale = 1;
    float m_fittedMinZoom = -1;
    float m_fittedMaxZoom = -1;
};
