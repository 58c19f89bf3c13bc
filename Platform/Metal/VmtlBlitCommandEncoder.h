// Encodes copies: from a texture into a buffer, rows top first; a cube
// texture gives the face of the slice asked for.
#pragma once

#include <string>

#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class Buffer;
class CommandBuffer;
class Texture;

class BlitCommandEncoder : public Object {
public:
    void setLabel(std::string label) { m_label = std::move(label); }
    const std::string& label() const { return m_label; }

    void copyFromTexture(Texture* source, size_t sourceSlice, size_t sourceLevel, Origin sourceOrigin, Size sourceSize,
                         Buffer* destination, size_t destinationOffset, size_t destinationBytesPerRow,
                         size_t destinationBytesPerImage);
    void endEncoding();

    ~BlitCommandEncoder() override;

protected:
    BlitCommandEncoder() = default;

    std::string m_label;
};

} // namespace vmtl
