// The drawer of candlestick series.
//
// Every point whose state is a GrafonExtendedPointState becomes one candle:
// a body between open and close, an upper shadow up to high and a lower
// shadow down to low. A rising candle (close above open, compared on the
// value axis) takes the series' positive colours, any other its negative
// ones; without colours the body is grey and the border black.
//
// 2D: the body is a flat rectangle (none when |open - close| < 0.002: a
// horizontal doji line of the body's width takes its place), the shadows
// are lines with optional end ticks. 3D: the body is a closed cylinder of
// the settings' resolution, 0.004 taller than open to close, and the
// shadow ends are thin discs in the border colour. Lines are border models
// (NGLModel::linesModel) drawn with the series' borderThickness in pixels,
// before the bodies.
//
// Vertex layouts, in floats: 2D body 14 (new position 3, old position 3,
// new colour 4, old colour 4), 3D body 17 (new position 3, normal 3, old
// position 3, new colour 4, old colour 4), border 15 (new position 3 and
// the side, old position 3, new colour 4, old colour 4).
//
// Sizes are in axis coordinates. The half width is fillRatio x the cell
// step x 0.5 in 3D (the smaller of X and Z), and in 2D fillRatio x cell x
// 0.5 / n x fillRatio for n visible candlestick series, whose candles sit
// side by side in slots of fillRatio x cell / n.
//
// Working vectors of a candle: 0 position (x, -, z, -), 1 the prices (low,
// open, close, high) on the value axis, 2 the body colour, 3 the border
// colour; the extra value is the half width. Everything animates from the
// cache of the last update; a new candle grows out of coordinate 0, and a
// vanished one (isRudimentEnabled) collapses to it during the transition.
//
// Each candle of a selectable series is picked through a probe sized to
// its reach, gathered into probe batches; a candle's highlighter is made on
// first need (anchorPoint).
//
// Models are split at point boundaries before a model would reach
// GrafonModel::floatLimit floats; counting and building apply the same
// tests, so every buffer is allocated once with its exact size.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonModel.h"
#include "GrafonSeparatePointDrawer.h"
#include "NGLTypes.h"
#include "NTRawArray.h"

class GrafonExtendedPointState;
class GrafonPoint;
class GrafonCandlestickSeries;

N_DECLARE_CLASSNAME(GrafonCandlestickDrawer);

class GrafonCandlestickDrawer
    : public NInherits<GrafonCandlestickDrawer, GrafonSeparatePointDrawer, GrafonCandlestickDrawer_className> {
public:
    static constexpr uint64_t kBorderStride = 15;
    static constexpr uint64_t kModelStride2D = 14;
    static constexpr uint64_t kModelStride3D = 17;
    static constexpr int32_t kLitEffectKey = 40;
    static constexpr int32_t kFlatEffectKey = 31;
    static constexpr int32_t kHighlight3DEffectKey = 41;
    static constexpr int32_t kHighlight2DEffectKey = 38;
    static constexpr int32_t kLineEffectKey = 24;
    static constexpr int32_t kLineHighlightEffectKey = 26;
    // Open and close closer than this make a doji: no 2D body.
    static constexpr float kDojiLimit = 0.002f;

    GrafonCandlestickDrawer();
    ~GrafonCandlestickDrawer() override;

    // The render manager, triangles as border primitive, the line effects
    // for borders and highlighted borders.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Shadows first, then bodies.
    void render(NGLRenderInfo* info) override;
    // No point labels.
    bool labelsAllowed(int32_t& orientation) override;
    void updateData() override;

    // The body's half width (see the top).
    void calcColumnSize(float& halfWidth, uint64_t seriesCount, bool in3D) const;

    float newMinY() const;
    float newMaxY() const;
    float oldMinY() const;
    float oldMaxY() const;

    const NTRawArray<float>& cosineTable() const { return m_cos; }
    const NTRawArray<float>& sineTable() const { return m_sin; }

private:
    struct Counts {
        uint64_t vertices = 0;
        uint64_t indices = 0;
        uint64_t borderVertices = 0;
    };
    struct Chunk {
        uint64_t vertices = 0;
        uint64_t indices = 0;
    };

    // What the candle in the current list adds.
    Counts countCandle() const;
    void addModel2D(uint64_t& vertexCount, uint64_t& indexCount, bool collapse);
    void addModel3D(uint64_t& vertexCount, uint64_t& indexCount, bool collapse);
    void generateCylinder(float bottom, float top, float oldBottom, float oldTop, float radiusScale,
                          uint64_t& vertexCount, uint64_t& indexCount, bool collapse);
    uint64_t addBorder2D(uint64_t firstBorderVertex, bool collapse);
    uint64_t addBorder3D(uint64_t firstBorderVertex, bool collapse);
    // The candle in the current list: its body (and end discs in 3D) into
    // the model buffers, its lines into the border buffer.
    void addCandle(uint64_t& vertexCount, uint64_t& indexCount, uint64_t& borderVertex, bool collapse);
    // Posts the border vertices written so far, when there are any, as one
    // lines model of that thickness, and frees the border buffer.
    void closeBorderModel(uint64_t borderVertexCount, float thickness, NMutableArray* borderModels,
                          NMutableArray* thicknesses);
    void addModelPoint2D(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t floatIndex);
    void addModelPoint3D(float x, float y, float z, float oldX, float oldY, float oldZ, const float* normal,
                         uint64_t floatIndex);
    void addBorderPoint(float x, float y, float z, float oldX, float oldY, float oldZ, uint64_t vertexIndex);

    void rebuildTables();
    // Adds a candle's counts to the chunk plan, opening a new chunk first
    // when the candle would pass the vertex limit.
    void planCandle(std::vector<Chunk>& chunks, const Counts& counts, uint64_t limit) const;
    void allocateChunk(const std::vector<Chunk>& chunks, uint64_t chunk);
    // Closes the chunk when it is full and opens the next one.
    void finishChunk(const std::vector<Chunk>& chunks, uint64_t& chunk, uint64_t& vertexCount, uint64_t& indexCount,
                     NMutableArray* models, int32_t effectKey);
    void freeBuffers();

    uint64_t m_modelStride = kModelStride2D;
    uint64_t m_borderStride = kBorderStride;
    bool m_drawIn3D = false;
    // The series' border segments, written as their lines model lays them.
    GrafonLinesBuffer m_borderLines;
    float* m_modelVertices = nullptr;
    uint32_t* m_indices = nullptr;
    int64_t m_cylindersResolution = 20;
    bool m_streaming = false;
    bool m_showShadowEndingLines = true;
    NTRawArray<float> m_cos;
    NTRawArray<float> m_sin;
    float m_fillRatio = 0.7f;
    NGLModelSettings m_modelSettings;
    NGLModelSettings m_borderSettings;
};
