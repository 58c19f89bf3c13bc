// What a cloning render tree takes from the tree whose view it copies: the
// chart's rotate tree, which implements it. The source must outlive its
// cloning trees.
#pragma once

class NGLPrepareInfo;

class GrafonCloningSource {
public:
    // Whether interaction leaves antialiasing alone (any thread).
    virtual bool adaptiveAntialiasingOff() const = 0;
    // Render side: the factor of supersampled frames, 1 to 2.
    virtual float superSampleScale() = 0;
    // Render side: sets the info's transform to the source's 2D transform
    // and its per-frame record to the source's.
    virtual void applyRemapping(NGLPrepareInfo* info, bool offscreen) = 0;

protected:
    ~GrafonCloningSource() = default;
};
