/*
 * Checks how engine objects work with their render manager: the reference each holds on it, the
 * running animation entries an object keeps by key, and the callback that unmarking a key sends
 * out. The fixture gives each test a render manager, from which the tests create their objects. A
 * boxed transform and the fatal error for an unanswered key are checked as well.
 */
#include <gtest/gtest.h>
#include <vector>

#include "GLTestSupport.h"
#include "NGLInterpolatableValues.h"
#include "NGLStateTransactionEntry.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

class EngineObjects : public ::testing::Test {
protected:
    void SetUp() override { manager = NGLRenderManager::renderManager(); }
    void TearDown() override
    {
        // The dispatcher is shared by the whole process, so it is drained after the cleanup; work
        // still queued would otherwise run during a later test.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    NSmartPtr<NGLRenderManager> manager;
};

} // namespace

TEST_F(EngineObjects, FactoriesAttachTheRenderManager)
{
    NSmartPtr<NGLObject> plain = manager->createGLObject<NGLObject>();
    NSmartPtr<Probe> probe = manager->createDefaultGLObject<Probe>();
    EXPECT_EQ(plain->renderManager(), manager.get());
    EXPECT_EQ(probe->renderManager(), manager.get());
    // The three are the fixture's own pointer, plain and probe; detaching plain below leaves two.
    EXPECT_EQ(manager->retainCount(), 3) << "each object holds its render manager";
    plain->setRenderManager(nullptr);
    EXPECT_EQ(manager->retainCount(), 2);
}

TEST_F(EngineObjects, TheBaseAcceptsEveryKeyAndChangesNothing)
{
    NSmartPtr<NGLObject> plain = manager->createGLObject<NGLObject>();
    EXPECT_TRUE(plain->setValueForProp(number(1.0f), 150));
    EXPECT_TRUE(plain->setValueForProp(nullptr, 3));
}

TEST_F(EngineObjects, OneRunningEntryPerKey)
{
    NSmartPtr<Probe> probe = manager->createDefaultGLObject<Probe>();
    auto animation = [&](int key) {
        return NGLStateTransactionEntry::entry(probe, number(0.0f), number(1.0f), key, 1.0f, 0.0f, false, false);
    };
    NSmartPtr<NGLStateTransactionEntry> first = animation(kAlpha), second = animation(kAlpha),
                                        other = animation(kColor);
    probe->setPropAnimating(first);
    probe->setPropAnimating(other);
    // Set after the entry of the other key, so the checks show that replacement goes by key and
    // not by order.
    probe->setPropAnimating(second);
    EXPECT_EQ(probe->entryAnimatingProp(kAlpha), second.get()) << "the second replaces the first";
    EXPECT_EQ(probe->entryAnimatingProp(kColor), other.get());
    EXPECT_TRUE(probe->isAnimatingPropNonatomic(kAlpha));
    probe->unsetPropAnimating(kAlpha);
    EXPECT_EQ(probe->entryAnimatingProp(kAlpha), nullptr) << "no older entry of the key comes back";
    EXPECT_TRUE(probe->isAnimatingNonatomic());
    probe->unsetPropAnimating(kColor);
    EXPECT_FALSE(probe->isAnimatingNonatomic());
}

TEST_F(EngineObjects, UnmarkingPerformsTheCallbackUnlessCleanedUp)
{
    NSmartPtr<Probe> probe = manager->createDefaultGLObject<Probe>();
    std::vector<int> ended;
    NGLObject* seen = nullptr;
    // The address of ended identifies this connection, and disconnect takes the same address.
    probe->propAnimationEndedCallback.connect(&ended, [&](NSmartPtr<NGLObject> object, int key) {
        seen = object.get();
        ended.push_back(key);
    });
    probe->unsetPropAnimating(kAlpha);
    EXPECT_EQ(ended, (std::vector<int>{kAlpha})) << "also for a key with no entry";
    EXPECT_EQ(seen, probe.get());
    manager->cleanup();
    probe->unsetPropAnimating(kColor);
    EXPECT_EQ(ended.size(), 1u);
    // The lambda refers to ended and seen, which are destroyed before probe because they were
    // declared after it, so the connection must end here.
    probe->propAnimationEndedCallback.disconnect(&ended);
}

TEST_F(EngineObjects, AValueBoxKeepsItsValue)
{
    NTransform transform = NTransform::makeTranslation(1, 2, 3);
    NSmartPtr<NGLTransformValue> boxed = NGLTransformValue::transformValue(transform);
    // Moves the original after boxing; the box must still hold 1, 2, 3.
    transform.translate(5, 5, 5);
    EXPECT_EQ(boxed->value(), NTransform::makeTranslation(1, 2, 3));
}

TEST_F(EngineObjects, AKeyNobodyAnswersIsAnAssertion)
{
    // The death test matches its pattern against the child's stderr, so the message has to go
    // there.
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NGLObject> plain = manager->createGLObject<NGLObject>();
    EXPECT_DEATH(plain->getValueForProp(4), "NGLObject fatal error: prop requested that is not in getValueForProp\\.");
}
