// A layer hands out drawables: rotating images of its drawable size.
//
// Offscreen (the mode a layer starts in) its images are textures of its own;
// presenting one makes it the layer's presented texture, which tests and
// screenshots read. Given a window surface (setSurface), the images come from
// a swapchain on that surface, and presenting one shows it in the window; the
// swapchain follows the surface's size and is made again when it no longer
// fits. Given an X11 window instead (setX11Window), the images stay the
// layer's own and each one presented is also shown in the window through the
// X server's shared-memory images, which costs a software renderer far less
// than a swapchain that sends every image through the X connection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class Device;
class Drawable;
class Texture;

class Layer : public Object {
public:
    static Ref<Layer> layer();

    void setDevice(Device* device);
    Device* device() const { return m_device.get(); }
    // BGRA8Unorm (the default) or RGBA8Unorm.
    void setPixelFormat(PixelFormat format);
    PixelFormat pixelFormat() const { return m_pixelFormat; }
    // Drawables of a layer that is not frame-buffer-only may also be sampled
    // and copied from.
    void setFramebufferOnly(bool framebufferOnly) { m_framebufferOnly = framebufferOnly; }
    bool framebufferOnly() const { return m_framebufferOnly; }
    void setDrawableSize(Size size);
    Size drawableSize() const;
    void setContentsScale(double scale) { m_contentsScale = scale; }
    double contentsScale() const { return m_contentsScale; }
    // 2 or 3.
    void setMaximumDrawableCount(size_t count);
    size_t maximumDrawableCount() const { return m_maximumDrawableCount; }

    // Switches to the window mode on a window surface that the host view
    // made (a VkSurfaceKHR, passed as its 64-bit value) for the instance of
    // the layer's device (Device::vulkanInstanceHandle). The caller keeps the
    // surface alive until the layer is gone; 0 is a contract violation. Fails,
    // with an error, when the device cannot present to the surface.
    bool setSurface(uint64_t surfaceHandle, Ref<Error>* error = nullptr);
    bool isOffscreen() const { return m_surface == 0; }

    // Shows the presented images in an X11 window through shared-memory
    // images (MIT-SHM): the drawables stay the layer's own images (the layer
    // stays offscreen: presentedTexture is still the last one presented), and
    // once a presented image is drawn it is copied into the window's top left
    // corner, a present never waiting for the X server unless it still reads
    // both images before. A BGRA8Unorm image goes from the graphics
    // processor straight into a shared segment of its drawable's own, where
    // the device can place buffers in the process's memory, so that nothing
    // is copied on the processor (a drawable then waits, as its frame is
    // committed, until the server has read what it showed last); an
    // RGBA8Unorm one is copied with its bytes swapped. displayName names
    // the window's display (null: the one $DISPLAY names). Called before
    // the first drawable, on a layer without a surface (otherwise a
    // contract violation). Fails, with an error, when the server offers no
    // MIT-SHM, cannot map this process's memory (a remote display), or the
    // window's visual is not 32-bit true colour: the caller then gives the
    // layer a window surface instead.
    bool setX11Window(const char* displayName, uint32_t window, Ref<Error>* error = nullptr);
    bool presentsToX11Window() const;

    // The next free image, waiting up to one second for one; null (with
    // *error, logged) when none came free or none can be made (no device, an
    // empty size, a swapchain the surface refuses).
    Ref<Drawable> nextDrawable(Ref<Error>* error = nullptr);

    // Whether nextDrawable would hand out an image now, without waiting:
    // offscreen, a free image; in a window, no acquisition under way (after
    // each present the layer acquires the next image on a thread of its own,
    // so that the window system's part of it overlaps the processor's work).
    bool isNextDrawableReady() const;

    // Offscreen: the texture presented last (null before the first present)
    // and the number of presents so far.
    Ref<Texture> presentedTexture() const;
    uint64_t presentedCount() const;

    ~Layer() override;

protected:
    Layer() = default;

    Ref<Device> m_device;
    PixelFormat m_pixelFormat = PixelFormat::BGRA8Unorm;
    bool m_framebufferOnly = true;
    double m_contentsScale = 1.0;
    size_t m_maximumDrawableCount = 3;
    uint64_t m_surface = 0; // a VkSurfaceKHR
};

} // namespace vmtl
