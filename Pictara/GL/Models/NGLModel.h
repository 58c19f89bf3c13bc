// The engine's mesh: an interleaved array of vertex floats, an array of
// 32-bit indices, their layout (NGLModelSettings, kept by value) and a
// bounding box.
//
// Arrays: the model owns both. The factories either copy the caller's
// arrays or adopt arrays the caller gives up (std::unique_ptr). Counts are
// in elements: vertexFloatCount is floats, not vertices.
//
// Bounding box: computed from the position attribute only when asked, the
// stride (vertexComponents) is at least 3 and the position has at least one
// component; it spans the first one, two or three position components (as
// many as vertexSize has, up to three) and stays zero otherwise. A zero box
// means "undefined" to its users. A maker that knows a box enclosing every
// place its vertices can take (positions the effect moves between, say)
// sets that box instead; new vertices zero it again.
//
// GPU side: link(stateManager) creates the vertex buffer once, from the
// model's arrays, and enters the model in the state manager's model pool,
// through which the model hears of context loss, reset, reload and
// cleanup. The buffer is made from the arrays as they are at link time;
// the arrays must not change afterwards except through the buffer's update
// calls. A model leaves the pool in its destructor.
//
// A model asked to (setReleasesArraysOnceLinked) lets its arrays go once
// its buffer holds them, where the back end's buffers can be read back
// (Metal): a large model is then not held twice. Meanwhile vertices() and
// indices() answer null while the counts stay; a lost context, a reload,
// copyWithModifier and the array setters first read the arrays back from
// the buffer, and a buffer made again lets them go again. A cleanup (the
// render manager's end) takes them with the buffer's objects.
//
// Context changes depend on the state manager's graphics interface: OpenGL
// and Metal buffers do not survive a lost context, so the model releases
// the buffer's GPU objects when the context goes and builds a new buffer
// from its arrays when it comes back; DirectX 9 and 11 buffers handle both
// themselves; interface 4 needs nothing. Any other interface, or a model
// without a buffer, answers NResultFail.
//
// Shared models (those of the vertex repository) are immutable once made;
// several threads may read them, and only the render side links them.
#pragma once

#include <cstdint>
#include <memory>

#include "NGLPlatformObject.h"
#include "NGLTypes.h"
#include "NInherits.h"
#include "NResult.h"

class NGLStateManager;
class NGLVertexBuffer;

N_DECLARE_CLASSNAME(NGLModel);

class NGLModel : public NInheritsImplements1<NGLModel, NObject, MGLContextResource, NGLModel_className> {
public:
    // An empty model with those settings.
    static NSmartPtr<NGLModel> model(const NGLModelSettings& settings);
    // Adopts both arrays (either may be null with a count of 0).
    static NSmartPtr<NGLModel> modelSettingVerticesAndIndices(const NGLModelSettings& settings,
                                                              std::unique_ptr<float[]> vertices,
                                                              uint32_t vertexFloatCount,
                                                              std::unique_ptr<uint32_t[]> indices, uint32_t indexCount,
                                                              bool computeBoundingBox);
    // Copies both arrays; an empty array is not copied.
    static NSmartPtr<NGLModel> modelCopyingVerticesAndIndices(const NGLModelSettings& settings, const float* vertices,
                                                              uint32_t vertexFloatCount, const uint32_t* indices,
                                                              uint32_t indexCount, bool computeBoundingBox);
    // Triangles for the wide-line effects from a list of segments: the
    // vertices pairwise (through the indices when there are any). The
    // position must have 4 components ("NGLModel: unable to create line
    // model with given settings") and the vertex count be even. Each
    // segment A-B becomes five whole vertices A, B, A, B, A whose fourth
    // float (the side) is 1, 1, -1, -1, 1, and the triangles (b, b+2, b+1)
    // and (b+2, b+3, b+1) with b = 5 x the segment's number. The settings
    // are the caller's with sequence count 2 and gap 0, so each vertex also
    // sees the next one (the fifth copy is there only as the fourth's
    // neighbour). The bounding box is zero.
    static NSmartPtr<NGLModel> linesModel(const NGLModelSettings& settings, const float* vertices,
                                          uint32_t vertexFloatCount, const uint32_t* indices, uint32_t indexCount);
    // The model of a list of segments already laid out as above (each
    // segment's five copies in place, sides included, `vertexCount`
    // vertices of the settings' stride, a multiple of 5): adopts the array
    // and gives it the indices and settings linesModel gives.
    static NSmartPtr<NGLModel> adoptedLinesModel(const NGLModelSettings& settings, std::unique_ptr<float[]> vertices,
                                                 uint32_t vertexCount);
    // Triangles for the wide-line effects from a strip of n points (the
    // vertices in order, or through the indices). The position must have 4
    // components (as above) and n be at least 2 ("NGLModel: unable to
    // create strip line model, too few vertices given"), and the output's
    // floats must be countable in 32 bits as for linesModel ("NGLModel: too
    // many vertices in line model"). The output holds
    // whole copies of the points with sides 1, -1, 1, ... over the whole
    // output: the first point 4 times, every middle point twice, the last
    // point 4 times; a closed strip starts with the last point twice (in
    // place of the first point's first two copies) and ends with the last
    // point twice, the first twice and the second twice: 2n + 4 vertices,
    // 2n + 6 when closed. The indices are 0, 1, ... up to the output minus
    // its last four vertices. The settings are the caller's with sequence
    // count 3 and gap = stride, so output vertex k sees the copies k, k + 2
    // and k + 4: the previous, current and next point (a point stands in
    // for its missing neighbour at the ends). The bounding box is zero.
    static NSmartPtr<NGLModel> lineStripModel(const NGLModelSettings& settings, const float* vertices,
                                              uint32_t vertexFloatCount, const uint32_t* indices, uint32_t indexCount,
                                              bool closed);
    // The model of a strip already laid out as above (the copies in place,
    // `vertexCount` vertices of the settings' stride): adopts the array and
    // gives it the indices and settings lineStripModel gives.
    static NSmartPtr<NGLModel> adoptedLineStripModel(const NGLModelSettings& settings,
                                                     std::unique_ptr<float[]> vertices, uint32_t vertexCount);

    explicit NGLModel(const NGLModelSettings& settings = NGLModelSettings());
    ~NGLModel() override;

    // Adopts the array. The settings must have their stride ("NGLModel:
    // vertexComponents field of settings equals to 0. Probably you forgot
    // to assign settings?"). The box is computed or zeroed (see above).
    void setVertices(std::unique_ptr<float[]> vertices, uint32_t vertexFloatCount, bool computeBoundingBox);
    void setIndices(std::unique_ptr<uint32_t[]> indices, uint32_t indexCount);
    // setVertices and setIndices on copies; nothing for a count of 0.
    void copyVertices(const float* vertices, uint32_t vertexFloatCount, bool computeBoundingBox);
    void copyIndices(const uint32_t* indices, uint32_t indexCount);

    // See above; asked before link. Off when made.
    void setReleasesArraysOnceLinked(bool releases) { m_releasesArraysOnceLinked = releases; }
    // True while the arrays live in the buffer alone.
    bool arraysReleased() const { return m_arraysReleased; }

    // Creates the vertex buffer unless there is one, and enters the model
    // in the state manager's pool. A null state manager creates nothing.
    // True when the model has a vertex buffer (a back end that cannot make
    // one leaves the model without, to try again later).
    bool link(NGLStateManager* stateManager);

    // A model made from this one and a parameter. The base ignores the
    // parameter and answers a plain copy: same settings, copies of both
    // arrays, the box computed unless this model's box is undefined.
    // Generated models override it; they may answer null for a parameter
    // outside their range.
    virtual NSmartPtr<NGLModel> copyWithModifier(NObject* modifier);

    // MGLContextResource.
    // The buffer reloads from the arrays; NResultFail without a buffer.
    NResult reload() override;
    NResult onLostContext() override;
    NResult onResetContext() override;
    // The buffer's GPU objects go; the buffer itself and the pool entry stay.
    NResult cleanup() override;

    const NGLModelSettings& settings() const { return m_settings; }
    int32_t modelKey() const { return m_settings.modelKey; }
    uint32_t vertexComponents() const { return m_settings.vertexComponents; }
    const float* vertices() const { return m_vertices.get(); }
    // For models with dynamic vertices, rewritten in place and then sent to
    // the buffer with its updateVertices.
    float* mutableVertices() { return m_vertices.get(); }
    uint32_t vertexFloatCount() const { return m_vertexFloatCount; }
    // Whole vertices: floats / stride (0 without a stride).
    uint32_t vertexCount() const;
    const uint32_t* indices() const { return m_indices.get(); }
    uint32_t indexCount() const { return m_indexCount; }
    const NGLBoundingBox& boundingBox() const { return m_boundingBox; }
    void setBoundingBox(const NGLBoundingBox& box) { m_boundingBox = box; }
    // The smallest projected size, in pixels, at which the model is used as
    // a level of detail; 0 when made.
    float lodThreshold() const { return m_lodThreshold; }
    void setLodThreshold(float threshold) { m_lodThreshold = threshold; }
    // Null until link.
    NGLVertexBuffer* vertexBuffer() const { return m_vertexBuffer.get(); }

private:
    void computeBoundingBox();
    NSmartPtr<NGLVertexBuffer> createBuffer(NGLStateManager* stateManager);
    // Lets the arrays go when asked to and the buffer can give them back.
    void releaseArraysIfAsked();
    // The arrays again from the buffer; false (logged) when it cannot.
    bool restoreArrays();

    NSmartPtr<NGLVertexBuffer> m_vertexBuffer;
    uint32_t m_vertexFloatCount = 0;
    uint32_t m_indexCount = 0;
    std::unique_ptr<float[]> m_vertices;
    std::unique_ptr<uint32_t[]> m_indices;
    NGLBoundingBox m_boundingBox{0, 0, 0, 0, 0, 0};
    NGLModelSettings m_settings;
    float m_lodThreshold = 0;
    bool m_releasesArraysOnceLinked = false;
    bool m_arraysReleased = false;
};
