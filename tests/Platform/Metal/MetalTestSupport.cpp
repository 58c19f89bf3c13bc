/*
 * Points the Vulkan loader at a software driver through environment variables, builds a device and
 * queue that the tests of a suite share through static references, and turns validation messages
 * into test failures. The environment has to be set before the first device is made, so suite
 * set-up does both in that order. The encode helpers only record into the caller's command buffer;
 * results can be read once commitAndWait has returned. The read-back helpers go from texture to
 * shared buffer to a byte vector.
 */
#include "MetalTestSupport.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace metaltest {

using namespace vmtl;

Ref<Device> MetalTest::s_device;
Ref<CommandQueue> MetalTest::s_queue;

namespace {

// The loader unloads the driver and the validation layer with the last
// instance; the leak checker then cannot tell their leftovers from the
// program's. Keeping the libraries mapped lets the driver's suppression (by
// library name) apply.
void keepDriverLoaded(const std::filesystem::path& manifest)
{
    // A plain text search instead of a JSON parser: the key, the colon after it, then the text
    // between the next two quotes, so "library_path": "libx.so" gives libx.so. A manifest that
    // cannot be opened leaves the text empty, the key is not found and nothing is loaded.
    std::ifstream file(manifest);
    std::stringstream text;
    text << file.rdbuf();
    std::string json = text.str();
    size_t key = json.find("\"library_path\"");
    size_t open = key == std::string::npos ? key : json.find('"', json.find(':', key));
    size_t close = open == std::string::npos ? open : json.find('"', open + 1);
    if (close != std::string::npos)
        dlopen(json.substr(open + 1, close - open - 1).c_str(), RTLD_NOW | RTLD_NODELETE);
}

} // namespace

void selectSoftwareRenderer()
{
    namespace fs = std::filesystem;
    for (const char* directory : {"/usr/share/vulkan/icd.d", "/etc/vulkan/icd.d", "/usr/local/share/vulkan/icd.d"}) {
        std::error_code error;
        // With the error code argument a folder that does not exist gives an empty iteration
        // instead of an exception.
        for (const auto& entry : fs::directory_iterator(directory, error)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("lvp_icd", 0) == 0 && entry.path().extension() == ".json") {
                // The 1 overwrites a value inherited from the shell. With several matches the last
                // one found stays in the variables. Both are set because loaders differ in which
                // of the two names they read.
                setenv("VK_ICD_FILENAMES", entry.path().c_str(), 1);
                setenv("VK_DRIVER_FILES", entry.path().c_str(), 1);
                keepDriverLoaded(entry.path());
            }
        }
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/share/vulkan/explicit_layer.d", error))
        if (entry.path().filename() == "VkLayer_khronos_validation.json")
            keepDriverLoaded(entry.path());
    setenv("VISTRANE_VULKAN_DEVICE", "llvmpipe", 1);
    setenv("VISTRANE_VULKAN_VALIDATION", "1", 1);
}

void MetalTest::SetUpTestSuite()
{
    if (s_device)
        return;
    selectSoftwareRenderer();
    Ref<Error> error;
    s_device = Device::systemDefaultDevice(&error);
    ASSERT_TRUE(s_device) << (error ? error->localizedDescription() : std::string("no error"));
    s_queue = s_device->newCommandQueue();
}

void MetalTest::TearDownTestSuite()
{
    // The queue is let go before the device it was made from, so that the device's own destruction
    // can follow on the next line.
    s_queue = nullptr;
    s_device = nullptr;
    // Destroying the device reports Vulkan objects that were never destroyed.
    for (const std::string& message : Device::validationMessages())
        ADD_FAILURE() << "validation: " << message;
    Device::clearValidationMessages();
}

void MetalTest::SetUp()
{
    ASSERT_TRUE(s_device);
    // Messages left from making the device or from earlier work are dropped, so TearDown charges
    // this test only with what came after.
    Device::clearValidationMessages();
}

void MetalTest::TearDown()
{
    if (s_device)
        s_device->waitIdle();
    // Devices the test let go of with work in flight go before the next test
    // makes its own: the validation layer of this system does not take a
    // device being made on one thread while another is used on another.
    Device::waitForWorkInFlight();
    for (const std::string& message : Device::validationMessages())
        ADD_FAILURE() << "validation: " << message;
}

RenderPassDescriptor MetalTest::clearPass(Texture* color, ClearColor clear, Texture* depth)
{
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = color;
    pass.colorAttachments[0].loadAction = LoadAction::Clear;
    pass.colorAttachments[0].storeAction = StoreAction::Store;
    pass.colorAttachments[0].clearColor = clear;
    // Only the load side of the depth attachment is set here. A caller that needs the depth kept
    // for a later pass sets the store action itself.
    if (depth) {
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = LoadAction::Clear;
        pass.depthAttachment.clearDepth = 1.0;
    }
    return pass;
}

void MetalTest::encodeEmptyPass(CommandBuffer* commandBuffer, const RenderPassDescriptor& pass)
{
    Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
    ASSERT_TRUE(encoder);
    encoder->endEncoding();
}

Ref<Texture> MetalTest::makeTexture(PixelFormat format, size_t width, size_t height, uint32_t usage, Device* on)
{
    TextureDescriptor descriptor = TextureDescriptor::texture2DDescriptor(format, width, height);
    descriptor.usage = usage;
    descriptor.storageMode = StorageMode::Private;
    Ref<Texture> texture = (on ? on : s_device.get())->newTextureWithDescriptor(descriptor);
    EXPECT_TRUE(texture);
    return texture;
}

Ref<Buffer> MetalTest::encodeReadBack(CommandBuffer* commandBuffer, Texture* texture)
{
    size_t rowBytes = texture->width() * bytesPerPixel(texture->pixelFormat());
    // The buffer is made on the suite's device, so the texture and the command buffer must belong
    // to that device too. A 4 x 4 RGBA8 texture takes 16 bytes a row, 64 in total.
    Ref<Buffer> buffer = s_device->newBufferWithLength(rowBytes * texture->height());
    Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
    blit->copyFromTexture(texture, 0, 0, Origin{0, 0, 0}, Size{texture->width(), texture->height(), 1}, buffer.get(), 0,
                          rowBytes, rowBytes * texture->height());
    blit->endEncoding();
    return buffer;
}

std::vector<uint8_t> MetalTest::readBack(Texture* texture)
{
    Ref<CommandBuffer> commandBuffer = s_queue->commandBuffer();
    Ref<Buffer> buffer = encodeReadBack(commandBuffer.get(), texture);
    commitAndWait(commandBuffer.get());
    return bytesOf(buffer.get());
}

void MetalTest::commitAndWait(CommandBuffer* commandBuffer)
{
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // An expectation, not an assertion: after a failed command buffer the caller still goes on to
    // read its results.
    EXPECT_EQ(commandBuffer->status(), CommandBufferStatus::Completed);
}

std::vector<uint8_t> bytesOf(Buffer* buffer)
{
    auto* bytes = static_cast<const uint8_t*>(buffer->contents());
    return std::vector<uint8_t>(bytes, bytes + buffer->length());
}

} // namespace metaltest
