// The engine's hub for one graphics context. It owns what is per context:
// the state manager of the context's graphics interface, the shader
// repository that the registered shader creators fill, the vertex
// repository of shared models, the list of render trees drawn each frame
// (kept by a renderers holder) and the overlay drawn after them, the frame
// clock and frame-rate counter, the content, GUI and font scales, a bitmap
// that measures text, and the property transactions through which every
// thread changes engine objects.
//
// Creation: renderManager(context) sets the flags (needs render on), makes
// the renderers holder, the shader repository and the vertex repository,
// then setContext. A null context leaves the manager without a state
// manager: transactions work, frames are not drawn.
//
// setContext: the state manager becomes the class registered for the
// context's api (NGLStateManager::stateManager); every class registered
// under "NGLShaderCreator" is created in the class factory's order and
// those whose api() is the context's fill the shader repository; the
// overlay (NGLNotifierRenderer) is made anew with the render manager's
// defaults. Its scales are the render manager's from then on.
//
// A frame (renderFrame, render side): the frame clock advances (the first
// frame, and the first after an idle one or after one that left nothing
// wanted, get delta 0), the frame rate is counted while the overlay's
// frame-rate label is shown, the due transactions are committed; with
// nothing changed and continuous rendering off the frame stops there,
// idle, without touching the state manager. Otherwise every displayed render tree and the overlay are
// prepared, the state manager begins rendering (to the drawable unless
// the context renders offscreen), the displayed trees and the visible
// overlay render, and rendering ends. A frame whose beginRendering failed
// draws nothing, keeps needs render set and answers false, so the next
// frame draws it again.
//
// Idle hosts. A host view need not run frames that would find nothing to
// do: once wantsFrame answers false it may stop asking the display for
// frames, and start again when frameWantedCallback is performed (on the
// main thread) or for reasons of its own (an expose, a new size). The
// callback is performed whenever something calls for a frame: a
// main-thread tick after which wantsFrame holds (a post from any thread
// schedules one, and so do layout and redraw requests), and on the main
// thread needs render set, continuous rendering turned on and an
// animation entered by animatePropMonopolistic; set off the main thread,
// the first two schedule a main-thread tick that performs it. A frame
// after which nothing is wanted lets the frame clock rest, as a frame
// that finds nothing does: the first frame after the pause starts it
// again (delta 0), and no frame needs to run only to learn that the view
// is idle.
//
// Property transactions. Engine objects are drawn on the render side (the
// main thread) while any thread changes them. A thread-safe setter never
// writes an object: it posts an entry (object, key, value, optionally an
// animation) into one of three tables, and the render side applies the
// entries through the objects' setValueForProp. The tables:
// - requested: posts of threads other than the main thread while a
//   transaction is open;
// - main: every other post; each post schedules a main-thread tick;
// - working: filled from main by the main-thread tick; each frame's commit
//   applies its entries, immediate ones once, animations every frame until
//   they end, and removes the finished ones.
// A plain immediate change of a property whose newest pending entry is a
// plain immediate change still waiting replaces that entry: the new entry
// goes last as any post does, the old one is never applied and lets go of
// its value at once (it is looked for in the requested table for a post
// that goes there; in main, else working, for the others). So while no
// frame is drawn the tables hold about one entry per distinct property
// changed, not one per change. Animations, and the keys an object keeps
// every change of (keepsEveryChangeOfProp: list edits, events, commands
// that add up), keep one entry per post. A pending value holding graphics
// resources is not replaced, so that it is still released on the render
// side. Nor is a value posted before a still pending entry of the same
// object whose key reads the object's other state
// (readsEarlierChangesOfProp: a cache update that copies the current
// values), so that the command still sees it.
// A thread-safe getter answers the newest pending value of the object and
// key (requested table while a transaction is open, then main, then
// working, each newest first) before it asks the object.
//
// The transaction bracket (beginTransaction / endTransaction) belongs to
// the render manager, not to a thread: while it is open, posts of every
// thread other than the main thread collect in the requested table and
// getters of every thread see them; endTransaction hands the whole batch
// to the main table at once. Brackets do not nest: a begin closes an open
// bracket first. So at most one thread may use brackets at a time; callers
// that post from several threads serialise their brackets. Debug builds
// assert that the thread that opened a bracket is the one that closes it.
//
// Locking. One recursive mutex guards the tables and every flag here. The
// getters call the object's getValueForProp and the commit calls
// setValueForProp with the mutex held, so those must not wait for another
// thread. Posting, getters, drops and the bracket may run on any thread;
// commitTransaction, mainThreadTick, restartMainTransaction,
// animatePropMonopolistic, dropAnimationsNonatomic and
// setAtomicToObjectInRenderThread belong to the render side.
//
// Property keys lie in 0 .. NGLPropKeyCount - 1. A post with a key outside
// is refused (NResultInvalidArguments, logged); getters skip the tables for
// such a key. After cleanup every post is dropped (NResultCancelled),
// getters ask the objects, and ticks do nothing.
//
// Objects hold their render manager, and pending entries hold their
// objects: the owner calls cleanup when it shuts the engine down.
#pragma once

#include <cstdint>

#include "MBitmapDrawing.h"
#include "MGLFrameRenderer.h"
#include "NArray.h"
#include "NBitmap.h"
#include "NFont.h"
#include "NGLClock.h"
#include "NGLColorIdPool.h"
#include "NGLContext.h"
#include "NGLEvent.h"
#include "NGLObject.h"
#include "NGLPendingParents.h"
#include "NGLRenderersHolder.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLStateTransactionEntry.h"
#include "NGLTransactionTable.h"
#include "NGLVertexRepo.h"
#include "NInherits.h"
#include "NInterpolator.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NMutexInlineRec.h"
#include "NResult.h"
#include "NString.h"
#include "NTArray.h"

class NGLSceneObject;
class NGLNotifierRenderer;

N_DECLARE_CLASSNAME(NGLRenderManager);

class NGLRenderManager : public NInherits<NGLRenderManager, NObject, NGLRenderManager_className> {
public:
    // A render manager for the context (which may be null).
    static NSmartPtr<NGLRenderManager> renderManager(NGLContext* context = nullptr);

    NGLRenderManager();
    ~NGLRenderManager() override;

    // Creation order: flags, renderers holder, transactions, shader
    // repository, vertex repository, setContext. Called once, by
    // renderManager.
    void init(NGLContext* context);
    // Nothing for null. Replaces the state manager and the overlay and runs
    // the shader creators of the context's api into the same repository.
    void setContext(NGLContext* context);

    NGLStateManager* stateManager() const { return m_stateManager; }
    NGLShaderRepo* shaderRepo() const { return m_shaderRepo; }
    // The shared models; null after cleanup.
    NGLVertexRepo* vertexRepo() const { return m_vertexRepo; }
    NGLRenderersHolder* renderersHolder() const { return m_renderersHolder; }
    // The overlay drawn after the render trees; null without a context
    // and after cleanup.
    NGLNotifierRenderer* notifierRenderer() const { return m_notifierRenderer; }

    // --------------------------------------------------------- renderers
    // The list as the calling thread sees it: the newest pending list,
    // else the render side's.
    NSmartPtr<NArray> renderers();
    // Thread-safe: edit the newest pending list in place, or post a copy
    // of the render side's list with the change. A tree may be added twice.
    void addRenderer(NObject* renderTree);
    void removeRenderer(NObject* renderTree);
    void removeAllRenderers();

    // -------------------------------------------------------- frame loop
    // Render side. Draws one frame if one is wanted; false when nothing
    // was drawn.
    virtual bool renderFrame();
    // Prepares every displayed render tree, then the overlay; a tree that
    // wants another frame sets needs render.
    virtual void prepareObjectsForRendering();
    // Takes effect at the next commit.
    bool isContinuousRendering();
    void setIsContinuousRendering(bool continuous);
    // The visibility of the overlay's frame-rate label, made hidden on
    // first use; false without an overlay.
    bool showFPS();
    void setShowFPS(bool show);
    // Render side: the last measured frame rate and the last frame delta.
    float frameRate() const { return m_frameRate; }
    float frameDelta() const { return m_frameDelta; }
    // Whether the last frame found nothing to draw.
    bool isIdle() const { return m_idle; }
    // Whether another frame would do anything: needs render is set,
    // entries wait in the working table (animations run there) or for a
    // main-thread tick, or continuous rendering is on. A frame that drew
    // is not in itself a reason for another. False after cleanup. Any
    // thread.
    bool wantsFrame();
    // Performed on the main thread when a frame is wanted again (see
    // "Idle hosts" above). A host connects to it for as long as it runs
    // frames for this render manager.
    NCallback<> frameWantedCallback;

    // ------------------------------------------------------------ scales
    // The overlay's thread-safe scales, else the context's.
    float contentScale() const;
    float guiScale() const;
    float fontScale() const;
    // Main thread: write the context's scale and post it to every render
    // tree's family and to the overlay's.
    void setContentScale(float scale);
    void setGUIScale(float scale);
    void setFontScale(float scale);
    // Render side: the overlay's render-side scales, else the context's.
    float contentScaleNonatomic() const;
    float guiScaleNonatomic() const;
    float fontScaleNonatomic() const;

    // ------------------------------------------------------ text metrics
    // Any thread. With a bitmap, measure with its drawing interface; with
    // none, under the mutex with the render manager's measuring bitmap (a
    // 1 x 1 platform bitmap of format 2 made on first use). A bitmap
    // without the drawing interface is a broken set-up and asserts.
    NSize sizeOfString(NString* string, NFont* font, NBitmap* bitmap = nullptr);
    NSize sizeOfStringConstrainedToSize(NString* string, NFont* font, _NLineBreakMode mode, NSize size,
                                        NBitmap* bitmap = nullptr);
    NRect boundsOfString(NString* string, NFont* font, NBitmap* bitmap = nullptr);
    void glyphWidthsForString(NString* string, NFont* font, NTArray<double>& widths, NBitmap* bitmap = nullptr);

    // The font at size x a x b: null for null, the same font when a x b is
    // exactly 1.
    NSmartPtr<NFont> scaledFontForFont(NFont* font, float a, float b) const;
    // Whether `scaled` is `font` at size x a x b: same name and style and
    // a size within 0.1; true for two nulls, false for one.
    bool isScaledFontForFont(NFont* scaled, NFont* font, float a, float b) const;

    // ------------------------------------------ colour-picking identifiers
    // The pool of identifiers that pickable objects draw in (see
    // NGLColorIdPool), guarded by the mutex; any thread. Taking resizes
    // `ids` to `count` (0 leaves it alone) and fills it from the pool, with
    // 0 where the pool ran out. Giving back returns exactly what was taken
    // (the 0 slots included); it does nothing after cleanup.
    void takeColorIds(unsigned int count, NTRawArray<unsigned int>& ids);
    void giveBackColorIds(const NTRawArray<unsigned int>& ids);
    // The free identifiers, as sorted ranges.
    std::vector<NRange> freeColorIdRanges();
    // The colour an identifier draws in (four floats), and the identifier
    // of a pixel drawn in such a colour (its first three bytes).
    static void decodeLookupColor(unsigned int id, float* rgba) { NGLDecodeLookupColor(id, rgba); }
    unsigned int colorKey(const unsigned char* pixel) const { return NGLColorKey(pixel); }

    // --------------------------------------- the identifier-to-object table
    // Under the mutex, at once: takes `count` identifiers as takeColorIds
    // does and registers each (not 0) with the renderers holder under the
    // object, which is not retained.
    void addObjectToLookupColorTable(NGLSceneObject* object, unsigned int count, NTRawArray<unsigned int>& ids);
    // Under the mutex, at once, and only before cleanup: unregisters the
    // identifiers and gives them back to the pool.
    void removeFromLookupColorTable(const NTRawArray<unsigned int>& ids);
    // Under the mutex: `id` becomes the pixel's key; the object registered
    // under it, or null.
    NGLSceneObject* objectFromLookupColorTable(const unsigned char* pixel, unsigned int& id);
    // Under the mutex: unregisters every identifier still registered under
    // the object. Scene objects call it as they go away.
    void forgetLookupObject(NGLSceneObject* object);

    // ------------------------------------------------------------ events
    // Main thread: the one entry through which input reaches the scene
    // (see NGLRenderManagerEvents.cpp for the routes). By kind, tested in
    // this order: multi-touch; mouse and tablet (the cursor position is
    // handed to the overlay first); high level; keyboard, which is refused;
    // anything else is ignored. A handler consumes an event by leaving its
    // not-handled flag unset; the dispatch clears the flag after reading it.
    void dispatchEvent(NGLEvent* event);
    // Touches go to the objects they are bound to, else to the front-most
    // object they hit, one touch at a time; then the recognizers of every
    // object that took a touch run on the whole event, and touches that
    // ended are unbound. An object that takes whole multi-touch events
    // captures every event until all its touches have ended.
    void dispatchMultiTouchEvent(NGLMultiTouchEvent* event);
    // The pointer-tracking object gets every event; otherwise the render
    // trees are searched front to back, depth first, skipping hidden and
    // non-interactive subtrees and objects not hit, until one consumes the
    // event. A consumed cursor move (a pen hover) makes the consumer the
    // hover target; an event nobody consumed ends the hover.
    void dispatchMouseEvent(NGLMouseEvent* event);
    void dispatchTabletEvent(NGLTabletEvent* event);
    // With its colour-picking flag set the event is posted to the renderers
    // holder (key 2) and picked on the render side at the next commit; it
    // reaches no object otherwise. The cursor entering the window is a
    // cursor move there; leaving it goes to the tracking object and ends
    // the hover. A gesture whose earlier phase an object consumed goes to
    // that object until its ended phase; anything else is searched for in
    // the render trees as mouse events are.
    void dispatchHiLevelEvent(NGLHiLevelEvent* event);
    // The engine takes no keyboard input: the event is ignored, and the
    // first one is logged ("ZR: Keyboard not supported yet").
    NResult dispatchKeyboardEvent(NGLKeyboardEvent* event);
    // The object's recognizers, highest priority first: once one answers
    // recognized, those of lower priority are reset instead of asked.
    void recognizeMultiTouchEventByObject(NGLMultiTouchEvent* event, NGLSceneObject* object);
    // Tells the hover-changed callback (old, new), then makes the object
    // the hover target (null: none).
    void changeHoverTarget(NGLSceneObject* object);
    NGLSceneObject* hoverTarget() const;
    // The object that captured the running multi-touch gesture, or null.
    NGLSceneObject* multiTouchCaptureObject() const;
    // The object that consumed the unfinished gesture of that event class
    // ("NGLPanEvent" ...), or null.
    NGLSceneObject* gestureTarget(const char* eventClassName) const;
    // Hands the cursor's position to the overlay, for the tooltips it shows.
    void setCursorPosition(const NPoint& position);

    // Performed with a picking event that no render tree took.
    NCallback<NSmartPtr<NGLHiLevelEvent>> unhandledColorPickingCallback;
    // Performed whenever pointer tracking is ended (trackPointerForObject(null)).
    NCallback<> pointerTrackingEndedCallback;
    // Performed with the old and the new hover target just before it changes.
    NCallback<NSmartPtr<NGLSceneObject>, NSmartPtr<NGLSceneObject>> hoverChangedCallback;

    // Render side: the whole drawing surface in points (the state
    // manager's viewport over the content scale); zero without a state
    // manager.
    NRect viewRectNonatomic();

    // Makes an engine object of this render manager: createDefaultGLObject
    // also lets it set its defaults.
    template <class T> NSmartPtr<T> createGLObject()
    {
        NSmartPtr<T> object = NNew<T>();
        object->setRenderManager(this);
        return object;
    }
    template <class T> NSmartPtr<T> createDefaultGLObject()
    {
        NSmartPtr<T> object = NNew<T>();
        object->setDefaultsFromRenderManager(this);
        return object;
    }

    NMutexInlineRec& mutex() { return m_mutex; }

    // The clock animations measure time by; the system's monotonic clock
    // unless another is set. Read once per commit.
    void setClock(NGLClock* clock);
    NSmartPtr<NGLClock> clock();

    // Ends the engine: releases every pending entry unapplied and stops
    // further ticks; releases the overlay, the renderers holder, the shader
    // and vertex repositories and the measuring bitmap, cleans the state
    // manager up and releases it. Afterwards posts are dropped and getters
    // ask the objects; renderFrame is not called again.
    virtual void cleanup();
    bool isCleanedUp();

    // Raised by a commit that applied property changes; the frame loop clears it.
    bool needsRender();
    void setNeedsRender(bool needsRender);

    // ------------------------------------------------------------ writers

    // Posts an immediate change; with transactions disabled, writes at once.
    NResult addToTransaction(NGLObject* object, NObject* value, int key);
    // Posts an animation from `from` to `to` (linear unless an interpolator
    // is given); with transactions disabled, writes `to` at once.
    NResult addToTransaction(NGLObject* object, NObject* from, NObject* to, int key, float duration, float delay,
                             bool fromCurrent, bool monopolistic);
    NResult addToTransaction(NGLObject* object, NObject* from, NObject* to, int key, float duration, float delay,
                             bool fromCurrent, bool monopolistic, const NInterpolator& interpolator);
    // Keeps the object alive until the render side commits the entry; with
    // transactions disabled nothing happens (the caller's reference is the last).
    NResult addToTransactionForDestruction(NObject* object);
    // Render side: restarts the object's running animation of the key with
    // these arguments, or enters a new monopolistic animation straight into
    // the working table; no tick is scheduled.
    void animatePropMonopolistic(NGLObject* object, NObject* from, NObject* to, int key, float duration, float delay,
                                 bool fromCurrent, const NInterpolator& interpolator);
    // Under the mutex, the object's setValueForProp at once, bypassing the
    // tables; nothing after cleanup.
    void setAtomicToObjectInRenderThread(NGLObject* object, NObject* value, int key);

    // ------------------------------------------------------------ readers

    // The value the object will have once everything pending is applied,
    // as a T (null when it is of another class, so a posted null reads
    // back as null).
    template <class T> NSmartPtr<T> getAtomicValueFromObject(const NGLObject* object, int key)
    {
        return cast<T>(atomicValue(object, key));
    }
    // The newest pending value only: null when none is pending, when
    // transactions are disabled and after cleanup.
    template <class T> NSmartPtr<T> valueFromTransaction(const NGLObject* object, int key)
    {
        return cast<T>(pendingValue(object, key));
    }
    // The object's own value under the mutex; null after cleanup.
    template <class T> NSmartPtr<T> getAtomicValueFromObjectInRenderThread(const NGLObject* object, int key)
    {
        return cast<T>(renderSideValue(object, key));
    }
    NSmartPtr<NObject> atomicValue(const NGLObject* object, int key);
    NSmartPtr<NObject> pendingValue(const NGLObject* object, int key);
    NSmartPtr<NObject> renderSideValue(const NGLObject* object, int key);

    // Whether the working table holds entries of keys other than 0; false
    // when transactions are disabled.
    bool hasTransactionEntriesAffectingRendering();
    // Whether a pending or running animation of the object and key exists.
    bool isAnimatingProp(const NGLObject* object, int key);

    // With logging on, the getters trace their scans at level 3 under the
    // module name "GLRenderManager".
    void setTransactionLoggingEnabled(bool enabled);

    // ------------------------------------------------------ the bracket

    // `suspendTicks` / `resumeTicks` hold the scene's main-thread ticks
    // (layout and display) for the length of the bracket.
    void beginTransaction(bool suspendTicks = false);
    void endTransaction(bool resumeTicks = false);
    bool inTransaction();
    bool transactionsEnabled();
    // Disabling first moves the main table to the working table and
    // commits once; from then on setters write at once on the calling thread.
    void setTransactionsEnabled(bool enabled);

    // ------------------------------------------------ travel and commit

    // Caller holds the mutex. Posts mainThreadTick to the main thread's
    // queue unless one is already waiting; the queued call holds a
    // reference to the render manager until it has run.
    void scheduleMainThreadTick();
    // Main thread: moves the main table into the working table.
    void mainThreadTick();
    void restartMainTransaction();
    // Once per frame on the render side: applies the working entries at
    // the clock's current time and removes the finished ones.
    void commitTransaction();

    // ------------------------------------------------- drops and rollback

    // Marks the object's animations of the key for ending at the next commit.
    void dropAnimations(NGLObject* object, int key, NGLDroppingAnimationAction action);
    // Render side: ends them at once.
    void dropAnimationsNonatomic(NGLObject* object, int key, NGLDroppingAnimationAction action);
    // Cancels every pending entry of the object and key without applying it.
    void rollbackFromTransaction(NGLObject* object, int key);

    // ---------------------------------------------- sub-object edits

    // Thread-safe edits of a parent's sub-object list (key 1): each takes a
    // copy of the newest pending list, or else of the parent's render-side
    // list, changes it and posts it as key 1 of the parent.
    void addSubObjectAtomic(NGLObject* parent, NGLObject* child);
    void addSubObjectsFromArrayAtomic(NGLObject* parent, NArray* children);
    void removeSubObjectAtomic(NGLObject* parent, NGLObject* child);
    void removeAllSubObjectsAtomic(NGLObject* parent);
    // The parent the child will have once the pending sub-object lists are
    // applied: the object of the newest pending key-1 list holding the
    // child; failing that `storedParent` (the child's render-side parent)
    // when its thread-safe sub-object list still holds the child; else
    // null. With transactions disabled, `storedParent`.
    // Only the newest pending list of each parent counts: a list that
    // dropped the child hides the older lists of the same parent.
    NSmartPtr<NGLObject> parentFromTransaction(NGLObject* child, NGLObject* storedParent);
    // The same for a scene object, whose stored parent counts while that
    // parent's subObjects() holds it.
    NSmartPtr<NGLSceneObject> parentFromTransaction(NGLSceneObject* child);

    // ------------------------------------------------ layout and display

    // Any thread. Outside a transaction, or on the main thread: marks the
    // object for layout and schedules a main-thread tick. Inside another
    // thread's transaction the object waits (retained) until
    // endTransaction marks it.
    void setNeedsLayoutAtomic(NGLSceneObject* object);
    // The same for a view's redraw; the object must implement MGLDisplayView.
    void setNeedsDisplayAtomic(NGLSceneObject* view);
    // Render side: the object that receives every pointer event until
    // tracking ends (null). The previous object is told it lost the
    // pointer; ending tracking performs pointerTrackingEndedCallback.
    void trackPointerForObject(NGLSceneObject* object);
    NGLSceneObject* pointerTrackingObject() const;

    // Entries in each table, for diagnostics.
    uint64_t requestedEntryCount();
    uint64_t mainEntryCount();
    uint64_t workingEntryCount();

private:
    template <class T> static NSmartPtr<T> cast(NSmartPtr<NObject> value)
    {
        return NSmartPtr<T>(NQueryClass<T>(value.get()));
    }
    // A sub-object list's members are noted as the poster says (a
    // sub-object edit notes only what it added).
    NResult post(NGLStateTransactionEntry* entry, bool noteListMembers);
    // Before a plain change of the object and key is posted: retires the
    // newest pending entry of both when it is a plain change still waiting
    // (in the table the post goes to; for the main table, else working).
    void retireReplacedEntry(NGLObject* object, int key);
    // Posts the entry `make` builds or, with transactions off, sets `value` at once.
    template <class Make>
    NResult postOrSet(NGLObject* object, NObject* value, int key, Make make, bool noteListMembers = true);
    bool refusesKey(int key);
    // Notes the parent for the members of a sub-object list it posted, from
    // index `first` on, building the notes again first when they have grown.
    void notePendingMembers(NGLObject* parent, NArray* list, uint64_t first);
    // Forgets the notes when no sub-object list is pending any more.
    void forgetPendingParentsWhenNoListIsPending();
    // The parent of the first pending list, walking the tables from the
    // newest list to the oldest, that holds the child and is the newest
    // pending list of its parent; null when there is none.
    NSmartPtr<NGLObject> walkPendingLists(NGLObject* child);
    // The newest pending value of the object and key over the tables in
    // reading order; null when none.
    NSmartPtr<NObject> scanTables(const NGLObject* object, int key, bool traversalLines);
    template <class Edit> void editSubObjects(NGLObject* parent, Edit edit);
    void commitLocked();
    // The main-thread tick of every render tree and of the overlay.
    void tickScene();
    // Marks the pending layout objects and display views; true when there were any.
    bool markPendingScene();
    template <class Edit> void editRenderers(Edit edit);
    // The search of one object and its subtree; `proceed` turns false once
    // the event is consumed.
    void dispatchMouseEventToObject(NGLMouseEvent* event, NGLSceneObject* object, bool& proceed);
    void dispatchTabletEventToObject(NGLTabletEvent* event, NGLSceneObject* object, bool& proceed);
    void dispatchHiLevelEventToObject(NGLHiLevelEvent* event, NGLSceneObject* object, bool& proceed);
    void dispatchMultiTouchEventToObject(NGLMultiTouchEvent* event, int64_t index, NGLSceneObject* object,
                                         NMutableArray* receivers, bool& proceed);
    // Touch `index` alone (the whole event for -1); true when consumed.
    bool sendMultiTouchEventToObject(NGLMultiTouchEvent* event, int64_t index, NGLSceneObject* object);
    // The hover moves to `object` (a consumer of a cursor move at `location`).
    void hoverOver(NGLSceneObject* object, const NPoint& location);
    void endHover(const NPoint& location);
    template <class Measure> auto measure(NBitmap* bitmap, const char* failure, Measure body);
    void advanceFrameClock();
    // On the main thread: performs frameWantedCallback when wantsFrame
    // holds. Elsewhere: schedules a main-thread tick, which does.
    void announceFrameWanted();
    // wantsFrame with the mutex held.
    bool wantsFrameLocked() const;
    float contextFloat(int index) const;

    NMutexInlineRec m_mutex;
    NSmartPtr<NGLClock> m_clock;
    NGLTransactionTable m_workingPropTransactionHashTable;
    NGLTransactionTable m_mainPropTransactionHashTable;
    NGLTransactionTable m_propTransactionRequested;
    // The parents whose pending sub-object lists may hold an object.
    NGLPendingParents m_pendingParents;
    bool m_transactionsEnabled = true;
    bool m_inTransaction = false;
    uint64_t m_postCount = 0; // posts so far, numbering the entries
    bool m_cleanedUp = false;
    bool m_changesPosted = false;
    bool m_workingEntriesPresent = false;
    bool m_entriesAffectRendering = false;
    bool m_tickScheduled = false;
    bool m_sceneTicksEnabled = true;
    bool m_needsRender = false;
    bool m_transactionLogging = false;
    bool m_layoutRequested = false;
    // Objects and views marked inside another thread's transaction.
    NSmartPtr<NMutableArray> m_pendingLayoutObjects;
    NSmartPtr<NMutableArray> m_pendingDisplayViews;
    NSmartPtr<NGLObject> m_pointerTracker; // a scene object

    // Event dispatch (main thread). Scene objects, held as engine objects.
    NSmartPtr<NGLObject> m_multiTouchCapture;
    NSmartPtr<NGLObject> m_hoverTarget;
    // Event class-name text to the object of its unfinished gesture.
    NSmartPtr<NMutableDictionary> m_gestureTargets;
    bool m_keyboardRefusalLogged = false;
    // A frame the back end could not begin was said: the next failures
    // are not, until a frame is drawn again.
    bool m_frameFailureReported = false;
    uint64_t m_transactionOwner = 0; // the thread that opened the bracket

    // Frame loop (render side, except the requested flag).
    bool m_idle = false;
    // The last frame drew and left nothing wanted: the next restarts the
    // frame clock.
    bool m_frameClockResting = false;
    double m_lastFrameTime = 0;
    double m_frameRateWindowStart = 0;
    int32_t m_frameRateFrameCount = 0;
    float m_frameRate = 0;
    bool m_continuousRenderingRequested = false;
    bool m_continuousRenderingThisFrame = false;
    float m_frameDelta = 0;

    NGLColorIdPool m_colorIds;
    NSmartPtr<NGLRenderersHolder> m_renderersHolder;
    NSmartPtr<NGLShaderRepo> m_shaderRepo;
    NSmartPtr<NGLVertexRepo> m_vertexRepo;
    NSmartPtr<NBitmap> m_measuringBitmap;
    NSmartPtr<NGLNotifierRenderer> m_notifierRenderer;
    NSmartPtr<NGLStateManager> m_stateManager;
    NSmartPtr<NGLContext> m_context;
};
