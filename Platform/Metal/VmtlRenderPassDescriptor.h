// What a render encoder draws into: a colour, a depth and a stencil
// attachment, each with the action taken when the encoder begins (keep the
// texture's content, or clear it) and when it ends (store what was drawn).
#pragma once

#include <array>

#include "VmtlObject.h"
#include "VmtlTexture.h"
#include "VmtlTypes.h"

namespace vmtl {

struct RenderPassAttachmentDescriptor {
    Ref<Texture> texture;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::Store;
};

struct RenderPassColorAttachmentDescriptor : RenderPassAttachmentDescriptor {
    ClearColor clearColor{0.0, 0.0, 0.0, 1.0};
};

struct RenderPassDepthAttachmentDescriptor : RenderPassAttachmentDescriptor {
    double clearDepth = 1.0;
};

struct RenderPassStencilAttachmentDescriptor : RenderPassAttachmentDescriptor {
    uint32_t clearStencil = 0;
};

// Colour attachments a pass and a pipeline have.
constexpr size_t kMaxColorAttachments = 1;

struct RenderPassDescriptor {
    std::array<RenderPassColorAttachmentDescriptor, kMaxColorAttachments> colorAttachments;
    RenderPassDepthAttachmentDescriptor depthAttachment;
    RenderPassStencilAttachmentDescriptor stencilAttachment;

    static RenderPassDescriptor renderPassDescriptor() { return RenderPassDescriptor(); }
};

} // namespace vmtl
