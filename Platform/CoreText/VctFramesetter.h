// Lays attributed text out in rectangles: suggests the size that the text
// needs and makes frames. Lines are broken, aligned and truncated as the
// paragraph style of the text's first character says; a frame holds the
// lines, from the first, that fit entirely into its height.
#pragma once

#include <memory>

#include "VctAttributedString.h"
#include "VctFrame.h"

namespace vct {

class Framesetter;
typedef std::shared_ptr<const Framesetter> FramesetterRef;

class Framesetter {
public:
    static FramesetterRef create(AttributedStringRef text);

    // The width of the widest and the height of all the lines of the
    // whole text that fit into the constraints (a dimension from 2·10⁶ on
    // or infinite is unlimited).
    vcg::Size suggestFrameSize(vcg::Size constraints) const;
    // A frame of the text in the path's bounding box; null for an empty
    // path. The text is laid out only as far as it takes to find the
    // lines that fit, so that a long text costs what the frame shows of
    // it (and the same holds for suggestFrameSize with a limited height).
    FrameRef createFrame(const vcg::Path& path) const;

    explicit Framesetter(AttributedStringRef text) : m_text(std::move(text)) {}

private:
    AttributedStringRef m_text;
};

// For tests and benchmarks: the bytes of UTF-8 text that lines and frames
// of this thread have handed to the layout engine so far.
size_t laidOutBytes();

} // namespace vct
