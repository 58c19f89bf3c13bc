// The pipeline cache kept on disk: what one device's pipelines leave in the
// user's cache folder, the next device starts from; a file that is not one
// of this device's (empty, cut short, another device's, another version, a
// header that claims more than the file holds) never reaches the driver and
// is replaced by the next save. Each test points XDG_CACHE_HOME at a folder
// of its own and makes devices of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "MetalTestSupport.h"
#include "VmtlLibrary.h"
#include "VmtlRenderPipelineState.h"
#include "vmtl_test_library.h"

using namespace vmtl;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void setWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// The bytes this process has read from files and pipes so far (the kernel's
// count of what read() and its kin returned).
uint64_t bytesReadByThisProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

class PipelineCacheTest : public metaltest::MetalTest {
protected:
    void SetUp() override
    {
        metaltest::MetalTest::SetUp();
        char pattern[] = "/tmp/vistrane-pipeline-cache-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_folder = pattern;
        const char* previous = std::getenv("XDG_CACHE_HOME");
        m_hadPrevious = previous != nullptr;
        m_previous = previous ? previous : "";
        setenv("XDG_CACHE_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadPrevious)
            setenv("XDG_CACHE_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        metaltest::MetalTest::TearDown();
    }

    // A device of the test's own, with its start-up work done: dropping it
    // then takes it apart on the test's thread. (Left to the waiter thread,
    // it would be taken apart while the next test makes its device, and the
    // validation layer of this system does not take a device being made on
    // one thread while another device is used on another.)
    static Ref<Device> freshDevice()
    {
        Ref<Error> error;
        Ref<Device> made = Device::systemDefaultDevice(&error);
        EXPECT_TRUE(made) << (error ? error->localizedDescription() : "");
        if (made)
            made->waitIdle();
        return made;
    }

    // Makes one pipeline on the device: the cache has something new.
    static void makePipeline(Device* device)
    {
        Ref<Error> error;
        Ref<Library> library = device->newLibraryWithData(vmtl_test_library, vmtl_test_library_size, &error);
        ASSERT_TRUE(library);
        RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = library->newFunctionWithName("plain_vertex");
        descriptor.fragmentFunction = library->newFunctionWithName("color_fragment");
        VertexDescriptor layout;
        layout.attributes[0] = {VertexFormat::Float3, 0, 0};
        layout.attributes[5] = {VertexFormat::Float4, 12, 0};
        layout.layouts[0].stride = 28;
        descriptor.vertexDescriptor = layout;
        descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
        Ref<RenderPipelineState> state = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        EXPECT_TRUE(state) << (error ? error->localizedDescription() : "");
    }

    // A run that makes a pipeline and saves: the file it leaves.
    std::vector<uint8_t> savedByARun(std::string* path = nullptr)
    {
        Ref<Device> device = freshDevice();
        makePipeline(device.get());
        EXPECT_TRUE(device->savePipelineCache());
        if (path)
            *path = device->pipelineCachePath();
        return fileBytes(device->pipelineCachePath());
    }

    // A device of its own that makes a pipeline (something new to save), then
    // drops every reference with a clear still in flight: the device goes on the
    // waiter thread once that completes. The waiter lingers before it lets go of
    // the work, so that nothing waiting for it can be done by chance.
    static void dropWithWorkInFlight()
    {
        setenv("VISTRANE_VULKAN_RELEASE_DELAY_US", "200000", 1);
        Ref<Device> device = Device::systemDefaultDevice();
        ASSERT_TRUE(device);
        unsetenv("VISTRANE_VULKAN_RELEASE_DELAY_US");
        makePipeline(device.get());
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4, TextureUsageRenderTarget, device.get());
        Ref<CommandBuffer> commandBuffer = device->newCommandQueue()->commandBuffer();
        encodeEmptyPass(commandBuffer.get(), clearPass(target.get(), ClearColor{0, 0, 1, 1}));
        commandBuffer->commit();
    }

    // What such a device saved: the one file in the test's folder, which the
    // next device starts from.
    void expectSavedForTheNextRun()
    {
        std::vector<std::string> saved;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder + "/vistrane", error))
            saved.push_back(entry.path().string());
        ASSERT_EQ(saved.size(), 1u) << "one file, no temporary one";
        const std::vector<uint8_t> bytes = fileBytes(saved[0]);
        ASSERT_GE(bytes.size(), 32u);
        Ref<Device> next = freshDevice();
        EXPECT_EQ(next->pipelineCachePath(), saved[0]);
        EXPECT_EQ(next->pipelineCacheBytesLoaded(), bytes.size()) << "the next run starts from it";
    }

    std::string m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};

TEST_F(PipelineCacheTest, ARunStartsFromTheCacheThePreviousRunSavedInTheUsersCacheFolder)
{
    Ref<Device> first = freshDevice();
    const std::string path = first->pipelineCachePath();
    ASSERT_EQ(path.rfind(m_folder + "/vistrane/pipeline-cache-", 0), 0u) << path;
    EXPECT_EQ(first->pipelineCacheBytesLoaded(), 0u) << "nothing saved yet";
    EXPECT_TRUE(first->savePipelineCache()) << "nothing new: nothing to write";
    EXPECT_FALSE(std::filesystem::exists(path));
    makePipeline(first.get());
    EXPECT_TRUE(first->savePipelineCache());
    first = nullptr;

    std::vector<uint8_t> saved = fileBytes(path);
    ASSERT_GE(saved.size(), 32u);
    EXPECT_GE(word(saved, 0), 32u) << "header length";
    EXPECT_LE(word(saved, 0), saved.size());
    EXPECT_EQ(word(saved, 4), 1u) << "header version one";
    unsigned vendor = 0, deviceID = 0;
    ASSERT_EQ(std::sscanf(path.c_str() + path.rfind('/'), "/pipeline-cache-%08x-%08x.bin", &vendor, &deviceID), 2);
    EXPECT_EQ(word(saved, 8), vendor);
    EXPECT_EQ(word(saved, 12), deviceID);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder + "/vistrane"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 1u) << "no temporary file stays behind";

    Ref<Device> second = freshDevice();
    EXPECT_EQ(second->pipelineCacheBytesLoaded(), saved.size());
}

TEST_F(PipelineCacheTest, ADeviceDroppedWithWorkInFlightIsGoneWholeOnceThatWorkIsWaitedFor)
{
    dropWithWorkInFlight();
    Device::waitForWorkInFlight();
    expectSavedForTheNextRun();
}

// The same device in a process that exits at once: the exit waits for the
// work, so that the device goes whole before the driver's own exit.
TEST_F(PipelineCacheTest, ADeviceDroppedWithWorkInFlightIsSavedWholeBeforeTheProcessExits)
{
    // The exiting process runs this test anew from its start, in a cache
    // folder of its own; it is sent to this one (set here, not there).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("VISTRANE_TEST_CACHE_FOLDER", m_folder.c_str(), 0);
    EXPECT_EXIT(
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
            setenv("XDG_CACHE_HOME", std::getenv("VISTRANE_TEST_CACHE_FOLDER"), 1);
            dropWithWorkInFlight();
            // The suite's own device goes as after the last test, not with
            // the program's statics, which the driver's exit outlives.
            TearDownTestSuite();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("VISTRANE_TEST_CACHE_FOLDER");
    expectSavedForTheNextRun();
}

TEST_F(PipelineCacheTest, AFileThatIsNotThisDevicesIsIgnoredAndTheNextSaveReplacesIt)
{
    std::string path;
    const std::vector<uint8_t> good = savedByARun(&path);
    ASSERT_GE(good.size(), 32u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    std::vector<uint8_t> bytes = good;
    setWord(bytes, 0, uint32_t(good.size() + 1));
    cases.push_back({"a header longer than the file", bytes});
    bytes = good;
    setWord(bytes, 0, 8);
    cases.push_back({"a header shorter than its fields", bytes});
    bytes = good;
    setWord(bytes, 4, 2);
    cases.push_back({"another header version", bytes});
    bytes = good;
    setWord(bytes, 8, word(good, 8) ^ 1);
    cases.push_back({"another vendor", bytes});
    bytes = good;
    setWord(bytes, 12, word(good, 12) + 1);
    cases.push_back({"another device", bytes});
    bytes = good;
    bytes[16 + 7] ^= 0x40;
    cases.push_back({"another driver build", bytes});
    cases.push_back({"text", std::vector<uint8_t>(4096, 'x')});

    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        writeFile(path, row.bytes);
        Ref<Device> device = freshDevice();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->pipelineCacheBytesLoaded(), 0u);
        makePipeline(device.get());
        EXPECT_TRUE(device->savePipelineCache());
        std::vector<uint8_t> replaced = fileBytes(path);
        ASSERT_GE(replaced.size(), 32u);
        EXPECT_TRUE(std::equal(good.begin(), good.begin() + 32, replaced.begin())) << "the header of this device";
    }
}

TEST_F(PipelineCacheTest, AFIFOAtThePathIsNeverOpenedAndTheNextSaveReplacesIt)
{
    const std::string path = freshDevice()->pipelineCachePath();
    ASSERT_EQ(mkdir((m_folder + "/vistrane").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO to read waits until a writer comes. The watchdog tries
    // again and again to open it for writing without waiting, which succeeds
    // only while a reader waits: then it lets the start go on, and the test
    // fails. A slow start that never opens the FIFO cannot fail it.
    std::atomic<bool> started{false};
    std::atomic<bool> hadToRelease{false};
    std::thread watchdog([&] {
        while (!started) {
            int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                hadToRelease = true;
                close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Ref<Device> device = freshDevice();
    started = true;
    watchdog.join();
    EXPECT_FALSE(hadToRelease) << "the start waited in the open of the FIFO";
    ASSERT_TRUE(device);
    EXPECT_EQ(device->pipelineCacheBytesLoaded(), 0u);
    makePipeline(device.get());
    EXPECT_TRUE(device->savePipelineCache());
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST_F(PipelineCacheTest, ALargeFileOfAnotherDeviceIsReadNoFurtherThanItsHeader)
{
    // The header of this device's file with another device's identifier,
    // then a hole to 200 MB (the file takes no disk).
    std::string path;
    const std::vector<uint8_t> good = savedByARun(&path);
    ASSERT_GE(good.size(), 32u);
    std::vector<uint8_t> header(good.begin(), good.begin() + 32);
    setWord(header, 0, 32);
    setWord(header, 12, word(good, 12) + 1);
    writeFile(path, header);
    ASSERT_EQ(truncate(path.c_str(), off_t(200) << 20), 0);

    const uint64_t before = bytesReadByThisProcess();
    Ref<Device> device = freshDevice();
    const uint64_t read = bytesReadByThisProcess() - before;
    ASSERT_TRUE(device);
    EXPECT_EQ(device->pipelineCacheBytesLoaded(), 0u);
    // The start reads other files too (the driver's: some 230 KB), but
    // nothing like the file's 200 MB.
    EXPECT_LT(read, uint64_t(16) << 20) << "bytes read while the device started";
}

TEST_F(PipelineCacheTest, ACacheFolderThatCannotBeMadeLeavesTheDeviceWorking)
{
    // A file where the folder would go.
    writeFile(m_folder + "/vistrane", {1, 2, 3});
    Ref<Device> device = freshDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->pipelineCacheBytesLoaded(), 0u);
    makePipeline(device.get());
    EXPECT_FALSE(device->savePipelineCache());
}

} // namespace
