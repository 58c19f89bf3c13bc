/*
 * Checks the rules of the reference-counted object model on a small class family made for the
 * purpose: lifetime, class queries, equality, copying and the allocation wrappers beneath. A
 * SampleSink is one object with several base parts, so a pointer to one of its interfaces can
 * differ in address from the object itself. Much of what follows shows that counting, queries and
 * calls still reach the whole object through such a pointer. Two file-level variables record what
 * happened, the number of destroyed samples and the last allocation size, and tests that use the
 * destruction count reset it first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <thread>

#include "NInherits.h"
#include "NMemoryManager.h"
#include "NString.h"
#include "SanitizerBuild.h"
#include "TestSupport.h"

// A small class family: a base class, a subclass, and two interfaces, one
// of which refines the other.
N_DECLARE_CLASSNAME(MSampleOutput);
N_DECLARE_CLASSNAME(MSampleFlushOutput);
N_DECLARE_CLASSNAME(MSampleCancellable);
N_DECLARE_CLASSNAME(SampleBase);
N_DECLARE_CLASSNAME(SampleSink);
// Each name serves as a template argument of its class and as the key of its queries. Queries
// match the address of the name and not its text, so a class must have a single definition of it.
N_DEFINE_CLASSNAME(MSampleOutput);
N_DEFINE_CLASSNAME(MSampleFlushOutput);
N_DEFINE_CLASSNAME(MSampleCancellable);
N_DEFINE_CLASSNAME(SampleBase);
N_DEFINE_CLASSNAME(SampleSink);

class MSampleOutput : public NMixin<MSampleOutput, MSampleOutput_className> {
public:
    virtual int write(int value) = 0;
};

// Refines MSampleOutput, so a class that implements this interface answers queries for both and
// has to supply write as well as flush.
class MSampleFlushOutput : public NInheritsMixin1<MSampleFlushOutput, MSampleOutput, MSampleFlushOutput_className> {
public:
    virtual int flush() = 0;
};

class MSampleCancellable : public NMixin<MSampleCancellable, MSampleCancellable_className> {
public:
    virtual void cancel() = 0;
};

// Counts SampleBase destructor runs, which include those of SampleSink. It carries over between
// tests, so one that reads it sets it to 0 first.
static int s_destroyed = 0;

class SampleBase : public NInherits<SampleBase, NObject, SampleBase_className> {
public:
    explicit SampleBase(int value) : m_value(value) {}
    ~SampleBase() override { ++s_destroyed; }
    int value() const { return m_value; }

private:
    int m_value;
};

class SampleSink : public NInheritsImplements2<SampleSink, SampleBase, MSampleFlushOutput, MSampleCancellable,
                                               SampleSink_className> {
public:
    // SampleBase has no default constructor; the 7 travels up through the template base to it.
    SampleSink() : NInheritsImplements2(7) {}
    // Returns the running total after the addition, so a fresh sink answers 5 to write(5).
    int write(int value) override { return m_total += value; }
    int flush() override { return m_total; }
    void cancel() override { m_cancelled = true; }
    // Equality looks at the total alone: two sinks with the same total are equal even if one was
    // cancelled. An object that is not a SampleSink makes the query answer null and is unequal.
    bool isEqual(NObject* other) override
    {
        SampleSink* sink = NQueryClass<SampleSink>(other);
        return sink && sink->m_total == m_total;
    }

    int m_total = 0;
    bool m_cancelled = false;
};

TEST(ObjectModel, LifetimeFollowsOwningReferences)
{
    s_destroyed = 0;
    SampleBase* raw = new SampleBase(1);
    // A new object starts without owners. The first NSmartPtr takes the count to 1, so a raw
    // pointer must be handed to one to be released in the end.
    EXPECT_EQ(raw->retainCount(), 0);
    {
        NSmartPtr<SampleBase> first(raw);
        EXPECT_EQ(raw->retainCount(), 1);
        NSmartPtr<SampleBase> second = first;
        EXPECT_EQ(raw->retainCount(), 2);
        second = first; // same object: no change
        NSmartPtr<SampleBase>& self = first;
        first = self;   // self-assignment
        first = second; // cross-assignment
        // None of the three assignments may change the count, as both pointers already refer to
        // this object.
        EXPECT_EQ(raw->retainCount(), 2);
        NSmartPtr<SampleBase> moved = std::move(second);
        // Moving hands the reference over: a copy would have made the count 3.
        EXPECT_EQ(raw->retainCount(), 2);
        EXPECT_EQ(s_destroyed, 0);
    }
    // "first" and "moved" each gave up one reference at the end of the block, and the object was
    // destroyed once, not twice.
    EXPECT_EQ(s_destroyed, 1);
}

TEST(ObjectModel, InterfacePointersCountOnTheWholeObject)
{
    s_destroyed = 0;
    NSmartPtr<SampleSink> sink = NNew<SampleSink>();
    {
        NSmartPtr<MSampleCancellable> cancellable = sink;
        NSmartPtr<MSampleOutput> output = sink;
        // One count serves the object and its interfaces: sink, cancellable and output make 3,
        // whichever of them is asked.
        EXPECT_EQ(sink->retainCount(), 3);
        EXPECT_EQ(output->retainCount(), 3);
        output->write(5);
        cancellable->cancel();
    }
    EXPECT_EQ(sink->retainCount(), 1);
    EXPECT_EQ(sink->m_total, 5);
    EXPECT_TRUE(sink->m_cancelled);

    // The last reference dropped through an interface destroys the whole object.
    NSmartPtr<MSampleCancellable> last = sink;
    sink = nullptr;
    EXPECT_EQ(s_destroyed, 0);
    last = nullptr;
    // The counter sits in SampleBase's destructor, so reaching 1 shows that release through the
    // second interface ran the class's own destructor.
    EXPECT_EQ(s_destroyed, 1);
}

TEST(ObjectModel, EmptyPointerConvertsToEmptyInterfacePointer)
{
    NSmartPtr<SampleSink> empty;
    // Adding the interface's offset to a null pointer blindly would give a small address that is
    // not null, and the pointer would then seem to hold an object.
    NSmartPtr<MSampleCancellable> cancellable = empty; // second interface: non-zero offset
    EXPECT_EQ(cancellable.get(), nullptr);
    NSmartPtr<MSampleOutput> output(empty);
    EXPECT_EQ(output.get(), nullptr);
}

TEST(ObjectModel, QueriesCompareNameAddressesOnly)
{
    NSmartPtr<SampleSink> sink = NNew<SampleSink>();
    // An array has storage of its own, so it has the right text at a different address. A string
    // literal would not do, since the compiler may merge equal literals.
    char copyOfName[] = "NObject";
    EXPECT_EQ(sink->queryClass(copyOfName), nullptr);
    // The cast on the expected side selects the base part whose address the query must return.
    EXPECT_EQ(sink->queryClass(NObject_className), static_cast<NObject*>(sink.get()));
    char copyOfSinkName[] = "SampleSink";
    EXPECT_EQ(sink->queryClass(copyOfSinkName), nullptr);
    EXPECT_EQ(sink->queryClass(SampleSink_className), sink.get());
    EXPECT_EQ(sink->queryClass(SampleBase_className), static_cast<SampleBase*>(sink.get()));
    EXPECT_EQ(sink->queryClass("nonsense"), nullptr);
}

TEST(ObjectModel, QueriesThroughInterfacesFindTheRightSubObjects)
{
    NSmartPtr<SampleSink> sink = NNew<SampleSink>();
    MSampleCancellable* cancellable = sink.get();
    MSampleOutput* output = sink.get();
    NObject* object = sink.get();
    // The rest depends on this: if both parts shared an address, a query that forgot to adjust the
    // pointer would still pass. The casts to void* compare the raw addresses.
    ASSERT_NE(static_cast<void*>(cancellable), static_cast<void*>(object));

    // "MObject" always answers with the class part, whichever way it is asked.
    MObject* classPart = static_cast<MObject*>(object);
    // Getting the same address by every route lets callers use the answer to tell whether two
    // interface pointers belong to one object.
    EXPECT_EQ(cancellable->queryClass(MObject_className), classPart);
    EXPECT_EQ(output->queryClass(MObject_className), classPart);
    EXPECT_EQ(sink->queryClass(MObject_className), classPart);

    // One interface is asked for the class and for the other interfaces.
    EXPECT_EQ(cancellable->queryClass(SampleSink_className), sink.get());
    EXPECT_EQ(cancellable->queryClass(MSampleCancellable_className), cancellable);
    EXPECT_EQ(cancellable->queryClass(MSampleOutput_className), output);
    EXPECT_EQ(cancellable->queryClass(MSampleFlushOutput_className), static_cast<MSampleFlushOutput*>(sink.get()));
    EXPECT_EQ(NQueryClass<MSampleOutput>(cancellable), output);

    // Calls through an interface reach the whole object.
    EXPECT_EQ(cancellable->className(), SampleSink_className);
    EXPECT_EQ(cancellable->nobject(), object);
    EXPECT_EQ(output->className(), SampleSink_className);
}

TEST(ObjectModel, BaseClassAnswersForInterfacesCommonOperations)
{
    NSmartPtr<SampleSink> a = NNew<SampleSink>();
    NSmartPtr<SampleSink> b = NNew<SampleSink>();
    MSampleCancellable* throughInterface = a.get();
    // The call goes through the interface to SampleSink's own isEqual. Both totals are 0 at first;
    // after b->write(1) they are 0 and 1.
    EXPECT_TRUE(throughInterface->isEqual(b));
    b->write(1);
    EXPECT_FALSE(throughInterface->isEqual(b));
    // The hash comes from the address of the NObject part, not of the interface, so it is the same
    // however the object is reached.
    EXPECT_EQ(throughInterface->hash(), reinterpret_cast<uintptr_t>(static_cast<NObject*>(a.get())));
}

TEST(ObjectModel, DefaultsOfPlainObjects)
{
    NSmartPtr<NObject> a = NNew<NObject>();
    NSmartPtr<NObject> b = NNew<NObject>();
    EXPECT_EQ(testsupport::utf8(a->description()), "NObject");
    EXPECT_EQ(a->hash(), reinterpret_cast<uintptr_t>(a.get()));
    // Without an override, equality is identity: two separate plain objects differ.
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_EQ(a->queryClass(MObject_className), static_cast<MObject*>(a.get()));
    // The default description uses the class name of the actual object, so a subclass gets its own
    // without writing one.
    EXPECT_EQ(testsupport::utf8(NNew<SampleBase>(3)->description()), "SampleBase");
}

TEST(ObjectModel, NullSafeEquality)
{
    NSmartPtr<SampleSink> a = NNew<SampleSink>();
    EXPECT_TRUE(NObject_IsEqual(nullptr, nullptr));
    EXPECT_FALSE(NObject_IsEqual(a, nullptr));
    EXPECT_FALSE(NObject_IsEqual(nullptr, a));
    // Two different sinks, equal because both totals are 0: with no null involved, the objects'
    // own isEqual decides.
    EXPECT_TRUE(NObject_IsEqual(a, NNew<SampleSink>()));
}

TEST(ObjectModel, TypedCopiesHoldTheOnlyReference)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("abc");
    NSmartPtr<NString> copied = text->tCopy<NString>();
    ASSERT_NE(copied.get(), nullptr);
    // The typed copy passes its reference on to the smart pointer; a higher count would mean one
    // that is never given back.
    EXPECT_EQ(copied->retainCount(), 1);
    EXPECT_EQ(testsupport::utf8(copied), "abc");
    NSmartPtr<NMutableString> mutableCopy = copied->mCopy<NMutableString>();
    EXPECT_EQ(mutableCopy->retainCount(), 1);
    // Not a string: the typed copy is null.
    EXPECT_EQ(copied->tCopy<SampleSink>().get(), nullptr);
}

TEST(ObjectModelDeathTest, CopyingAnObjectWithoutCopyAsserts)
{
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NObject> object = NNew<NObject>();
    // The pattern is a regular expression, hence the escaped parentheses. Each statement dies in a
    // child process, so the object is still there for the second.
    EXPECT_DEATH(object->copy(), "Attempting to copy NObject not implementing ::copy\\(\\)");
    EXPECT_DEATH(object->mutableCopy(), "Attempting to copy NObject not implementing ::mutableCopy\\(\\)");
}

static size_t s_lastAllocation = 0;
static void recordAllocation(size_t size) { s_lastAllocation = size; }

TEST(ObjectModel, AllocationWrappers)
{
    NFreeZero(nullptr);
    // Set around a single allocation and removed before the checks, because later allocations
    // would overwrite the recorded size.
    NSetMallocHook(recordAllocation);
    unsigned char* block = static_cast<unsigned char*>(NMallocAndZero(33));
    NSetMallocHook(nullptr);
    EXPECT_EQ(s_lastAllocation, 33u);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(block[i], 0);
    // Resizing may move the block, so the old pointer is replaced at once. The last byte is set to
    // 1 first, which makes the clearing that follows visible.
    block = static_cast<unsigned char*>(NRealloc(block, 64));
    block[63] = 1;
    NZeroMemory(block, 64);
    EXPECT_EQ(block[63], 0);
    NFreeZero(block);
}

// The sanitizers' allocators end the process on an allocation this large
// rather than answer null.
#if !defined(VISTRANE_TEST_ADDRESS_SANITIZER) && !defined(VISTRANE_TEST_THREAD_SANITIZER)
TEST(ObjectModelDeathTest, RunningOutOfMemoryThrowsOnlyInAThrowingScopeOnItsThread)
{
    testsupport::routeDebugOutputToStderr();
    // Half of the address range, more than an allocator can provide, so each request fails without
    // using memory up.
    const size_t huge = SIZE_MAX / 2;
    unsigned char* block = static_cast<unsigned char*>(NMalloc(16));
    block[15] = 7;
    {
        // Failures on this thread throw while the object lives; its destructor puts the earlier
        // mode back.
        NMallocFailureThrows throws;
        EXPECT_THROW(NMalloc(huge), std::bad_alloc);
        EXPECT_THROW(NMallocAndZero(huge), std::bad_alloc);
        EXPECT_THROW(NRealloc(block, huge), std::bad_alloc);
        EXPECT_EQ(block[15], 7) << "a failed resize leaves the block";
        {
            // Scopes nest: an inner one with false returns to asserting, and the throw after its
            // block shows that the outer mode is restored.
            NMallocFailureThrows asserts(false);
            EXPECT_DEATH(NMalloc(huge), "NMalloc failed");
        }
        EXPECT_THROW(NMalloc(huge), std::bad_alloc);
        // The mode belongs to a thread. The new thread starts in asserting mode although its
        // creator is in a throwing scope, and it is made inside the death statement so that it
        // runs in the child.
        EXPECT_DEATH(std::thread([huge] { NMalloc(huge); }).join(), "NMalloc failed");
    }
    EXPECT_DEATH(NMalloc(huge), "NMalloc failed");
    EXPECT_DEATH(NMallocAndZero(huge), "NMallocAndZero failed");
    EXPECT_DEATH(NRealloc(block, huge), "NRealloc failed");
    // Still ours to free: the failed resizes left it in place, and the last one happened in a
    // child process.
    NFree(block);
}
#endif
