#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NClassFactory.h"
#include "NClassFactoryTable.h"
#include "NNull.h"
#include "NString.h"
#include "NThread.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;

// Stand-ins for implementation classes that live in higher layers: each
// remembers which implementation it is.
N_DECLARE_CLASSNAME(FactoryProduct);
N_DEFINE_CLASSNAME(FactoryProduct);

// A plain int without locking: a test must join any thread that makes or drops products before it
// reads the count.
static int s_productsAlive = 0;
// When and where the last product went.
static std::chrono::steady_clock::time_point s_lastReleasedAt;
static bool s_lastReleasedOnMainThread = false;

class FactoryProduct : public NInherits<FactoryProduct, NObject, FactoryProduct_className> {
public:
    // Keeps the pointer and not a copy, so the name must outlive the product.
    explicit FactoryProduct(const char* implementation) : m_implementation(implementation) { ++s_productsAlive; }
    ~FactoryProduct() override
    {
        // Runs on whichever thread drops the last reference, which is how the delayed test learns
        // where the release took place.
        --s_productsAlive;
        s_lastReleasedAt = std::chrono::steady_clock::now();
        s_lastReleasedOnMainThread = NMainThreadDispatcher::isMainThread();
    }
    const char* m_implementation;
};

// The name is a template argument, so every name gets a function of its own. That requires a named
// array with static storage; a string literal would not compile here.
template <const char* Name> NObject* makeProduct() { return new FactoryProduct(Name); }

// Creators registered for the length of one test: the registry is
// process-wide, so each test puts back what it found (no creator at all
// reads as a null one), and a repeated run starts from the same state.
class ScopedCreators {
public:
    ScopedCreators() = default;
    // A copy would restore the same creators a second time, possibly over ones registered since.
    ScopedCreators(const ScopedCreators&) = delete;
    ScopedCreators& operator=(const ScopedCreators&) = delete;
    ~ScopedCreators()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            NClassFactoryRegisterCreator(it->first, it->second);
    }
    template <const char* Name> void add()
    {
        // The old creator has to be looked up before the next line replaces it.
        m_saved.emplace_back(Name, NClassFactoryFindCreator(Name));
        NClassFactoryRegisterCreator(Name, makeProduct<Name>);
    }

private:
    std::vector<std::pair<const char*, NClassFactoryCreator>> m_saved;
};

static void registerStandIns(ScopedCreators& creators)
{
    creators.add<GrafonMetalShaderCreator_className>();
    creators.add<GrafonOpenGLShaderCreator_className>();
    creators.add<NGLMetalShaderCreator_className>();
    creators.add<NGLOpenGLShadersCreator_className>();
    creators.add<NGLMetalStateManager_className>();
    creators.add<NFontCoreText_className>();
}

// Callers may pass a temporary smart pointer: the product can go at the end of their expression,
// but the name returned is a static array and remains valid. An object of another class gives
// null.
static const char* implementationOf(NObject* object)
{
    FactoryProduct* product = NQueryClass<FactoryProduct>(object);
    return product ? product->m_implementation : nullptr;
}

TEST(ClassFactory, TableLookups)
{
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    EXPECT_EQ(factory.get(), NClassFactory::classFactory().get()) << "one factory";
    // With true the name is matched by address, with false by its text. The row numbers here and
    // below pin the order of the table, so inserting a row means updating them.
    EXPECT_EQ(factory->findEntryByName(true, GrafonMetalShaderCreator_className), 0u);
    EXPECT_EQ(factory->findEntryByName(true, NGLShaderCreator_className), 26u);
    EXPECT_EQ(factory->findEntryByName(true, NSystemDirectoriesApple_className), 38u);
    // One name can match several rows, because an implementation is also listed under the class it
    // stands in for. instanceByName uses its mode to choose among them.
    EXPECT_EQ(factory->countByName(true, NGLShaderCreator_className), 4u);
    EXPECT_EQ(factory->countByName(true, NGLStateManager_className), 2u);
    EXPECT_EQ(factory->countByName(false, "NFont"), 1u);
    EXPECT_EQ(factory->countByName(false, "NGLDirectX9StateManager"), 0u);

    EXPECT_EQ(factory->findEntryByName(false, "NGLMetalStateManager"), 16u);
    char copy[] = "NGLMetalStateManager";
    EXPECT_EQ(factory->findEntryByName(true, copy), NIndexNotFound) << "a foreign pointer with the same text";
}

TEST(ClassFactory, InstancesByIdModeAndName)
{
    ScopedCreators creators;
    registerStandIns(creators);
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    // Listed in mode order. EXPECT_EQ on two const char pointers compares addresses, so the very
    // same name array must come back, not merely equal text.
    const char* expected[] = {GrafonMetalShaderCreator_className, GrafonOpenGLShaderCreator_className,
                              NGLMetalShaderCreator_className, NGLOpenGLShadersCreator_className};
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(implementationOf(factory->instanceByName(true, NGLShaderCreator_className, mode)), expected[mode])
            << "mode " << mode;
    // Four rows match, so the modes run from 0 to 3; one past either end gives null instead of
    // falling back to some default.
    EXPECT_EQ(factory->instanceByName(true, NGLShaderCreator_className, 4).get(), nullptr);
    EXPECT_EQ(factory->instanceByName(true, NGLShaderCreator_className, -1).get(), nullptr);

    EXPECT_EQ(implementationOf(factory->instanceByName(false, "NGLMetalStateManager", 0)),
              NGLMetalStateManager_className);
    // Asking for the general class in mode 0 reaches the same implementation as asking for it by
    // its own name above.
    EXPECT_EQ(implementationOf(factory->instanceByName(true, NGLStateManager_className, 0)),
              NGLMetalStateManager_className);
    char copy[] = "NGLMetalStateManager";
    EXPECT_EQ(factory->instanceByName(true, copy, 0).get(), nullptr);
    EXPECT_EQ(factory->instanceByName(false, "NGLDirectX9StateManager", 0).get(), nullptr);
    EXPECT_EQ(factory->instanceByName(true, NGLOpenGLStateManager_className, 0).get(), nullptr)
        << "an implementation whose library is not linked makes nothing";
    EXPECT_EQ(factory->instanceById(39, 0).get(), nullptr);

    // Plain instances are new each time; singletons are shared.
    NSmartPtr<NObject> font1 = factory->instanceByName(true, NFont_className, 0);
    NSmartPtr<NObject> font2 = factory->instanceByName(true, NFont_className, 0);
    ASSERT_NE(font1.get(), nullptr);
    EXPECT_NE(font1.get(), font2.get());
    // The caller's pointer is the sole owner: the factory keeps no reference to a plain instance.
    EXPECT_EQ(font1->retainCount(), 1);
    EXPECT_EQ(NNull::null().get(), NNull::null().get());
    EXPECT_EQ(NClassFactory::singleton<NNull>().get(), NNull::null().get());
}

// A class no row names: its creator is found under its own name only.
static const char s_standInName[] = "ClassFactoryTestsStandIn";

TEST(ClassFactory, AClassOutsideTheTableIsMadeByTheCreatorRegisteredUnderItsName)
{
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    EXPECT_EQ(factory->instanceByName(true, s_standInName, 0).get(), nullptr) << "nothing registered yet";
    // Created after the first request, so that request really runs with nothing registered.
    ScopedCreators creators;
    creators.add<s_standInName>();

    EXPECT_EQ(implementationOf(factory->instanceByName(true, s_standInName, 0)), s_standInName);
    EXPECT_EQ(implementationOf(factory->instanceByName(false, "ClassFactoryTestsStandIn", 0)), s_standInName)
        << "by text";
    char copy[] = "ClassFactoryTestsStandIn";
    EXPECT_EQ(factory->instanceByName(true, copy, 0).get(), nullptr) << "a foreign pointer with the same text";
    EXPECT_EQ(factory->findEntryByName(true, s_standInName), NIndexNotFound) << "it is no row of the table";
    EXPECT_EQ(factory->countByName(true, s_standInName), 0u);
}

TEST(ClassFactory, ConcurrentFirstRequestsMakeOneSingleton)
{
    ScopedCreators creators;
    registerStandIns(creators);
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes to its own slot without a lock. Raw pointers are
    // enough, since the factory keeps the singleton and just the addresses are compared.
    std::vector<NObject*> seen(8);
    // The index is captured by value because the loop moves on before a thread may have run.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&, i] { seen[size_t(i)] = factory->singletonByName(true, NFontCoreText_className).get(); });
    // Joining first makes the slots safe to read below.
    for (auto& thread : threads)
        thread.join();
    for (NObject* object : seen)
        EXPECT_EQ(object, seen[0]);
}

TEST(ClassFactory, DelayedDestructionReleasesOnTheMainThreadAfterTheDelay)
{
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    s_productsAlive = 0;
    // Taken before the request, so the delay counts from no later than this.
    auto scheduled = std::chrono::steady_clock::now();
    // The request comes from another thread so that the release can be told apart by thread. Once
    // it is joined, its own pointer is gone and the factory holds the last reference.
    std::thread poster([&] {
        NSmartPtr<NObject> object(new FactoryProduct("delayed"));
        factory->destroyAfterDelay(object, 0.1);
    });
    poster.join();
    EXPECT_EQ(s_productsAlive, 1) << "kept by the factory";
    NMainThreadDispatcher::shared().runFor(0.05);
    // Polls in steps of 10 ms, for at most 5 s, instead of sleeping a fixed time, so a slow
    // machine does not fail the test. The main thread has to run its dispatcher for the release to
    // happen.
    while (s_productsAlive > 0 && std::chrono::steady_clock::now() - scheduled < std::chrono::seconds(5))
        NMainThreadDispatcher::shared().runFor(0.01);
    EXPECT_EQ(s_productsAlive, 0);
    // However long the main thread was held up, the object went no earlier
    // than its delay (less the microsecond the factory's clock rounds off).
    EXPECT_GE(std::chrono::duration<double>(s_lastReleasedAt - scheduled).count(), 0.1 - 1e-5);
    EXPECT_TRUE(s_lastReleasedOnMainThread) << "released by the main thread, not the thread that asked";
}

TEST(ClassFactory, CleanupReleasesSingletonsAndDelayedObjectsInOrder)
{
    ScopedCreators creators;
    registerStandIns(creators);
    captureDebugOutput([] { NClassFactory::cleanClassFactory(); }); // start from a fresh factory
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    // Reset after the cleanup above, since products released by it would otherwise pull the count
    // below zero.
    s_productsAlive = 0;
    // This reference is kept through the cleanup; the singleton made on the next line is held by
    // the factory alone.
    NSmartPtr<NObject> heldOutside = factory->singletonByName(true, NFontCoreText_className);
    factory->singletonByName(true, NGLMetalStateManager_className);
    NSmartPtr<NObject> far(new FactoryProduct("far"));
    NSmartPtr<NObject> near(new FactoryProduct("near"));
    factory->destroyAfterDelay(far, 10);
    factory->destroyAfterDelay(near, 2);
    // Gives up the test's references, so the factory decides when both objects go. With the two
    // singletons, four products are alive.
    far = nullptr;
    near = nullptr;
    EXPECT_EQ(s_productsAlive, 4);

    auto start = std::chrono::steady_clock::now();
    std::string log = captureDebugOutput([] { NClassFactory::cleanClassFactory(); });
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock started after the object was scheduled, so slightly less than 2 s may remain; the
    // limit of 1.8 leaves room for that.
    EXPECT_GE(elapsed, 1.8) << "the item due in 2 s is waited for";
    EXPECT_LT(elapsed, 5.0) << "the item due in 10 s is released at once";
    // Of the four, both delayed objects and the singleton nobody else holds are gone.
    EXPECT_EQ(s_productsAlive, 1) << "only the singleton held outside is left";
    EXPECT_NE(log.find("singleton FactoryProduct is still retained with 1 count"), std::string::npos) << log;
    EXPECT_NE(log.find("[ClassFactory    ] "), std::string::npos);
    EXPECT_NE(log.find("cleaned"), std::string::npos);

    // The old factory makes nothing any more; a late caller gets null, not a crash.
    log = captureDebugOutput([&] { EXPECT_EQ(factory->singletonByName(true, NNull_className).get(), nullptr); });
    // The test's own pointer keeps the old factory object alive past its cleanup, which is what
    // makes this late call possible.
    EXPECT_NE(log.find("[NClassFactory] WARNING: singleton resurrection!"), std::string::npos) << log;
    EXPECT_NE(NClassFactory::classFactory().get(), factory.get()) << "a new factory starts afresh";
}

TEST(ClassFactory, CleanupWaitsForRegisteredThreads)
{
    NSmartPtr<NThread> thread = NThread::thread("registered", false);
    NClassFactory::registerThread(thread);
    // Cleanup blocks the calling thread, so the unregistering has to come from another one. The 50
    // ms pause lets cleanup begin waiting first; otherwise the waiting message would not be
    // logged.
    std::thread finisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        NClassFactory::unregisterThread(thread);
    });
    std::string log = captureDebugOutput([] { NClassFactory::cleanClassFactory(); });
    finisher.join();
    EXPECT_TRUE(thread->isCancelled()) << "cleanup cancels the threads it waits for";
    EXPECT_NE(log.find("Waiting for thread registered"), std::string::npos) << log;
}

TEST(ClassFactory, ModuleRegistry)
{
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    // NNull is registered already, so a second attempt is reported in the log.
    std::string log = captureDebugOutput([&] { factory->registerItem(NNull_className, nullptr); });
    EXPECT_NE(log.find("Module NNull ALREADY REGISTERED!"), std::string::npos) << log;
    // The factory outlives this test, so the names are static and stay valid for as long as it may
    // refer to them.
    static const char base[] = "Renderer";
    static const char fast[] = "FastRenderer";
    static const char slow[] = "SlowRenderer";
    // The slower module is registered first on purpose: its number 5 must place it behind the one
    // with 1, whatever the order of registration.
    factory->registerModule(slow, base, nullptr, 5);
    factory->registerModule(fast, base, nullptr, 1);
    log = captureDebugOutput([&] { factory->dumpModules(); });
    size_t fastAt = log.find("FastRenderer (");
    // Index 1 is the second place in the chain for the shared base name.
    size_t slowAt = log.find("mod[1] Renderer");
    EXPECT_NE(fastAt, std::string::npos) << log;
    EXPECT_NE(slowAt, std::string::npos) << "the slower module is second in its chain: " << log;
}
