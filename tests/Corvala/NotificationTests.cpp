/*
 * Checks which observers a notification centre calls, in what order, and what happens when the set
 * of observers changes. A callback ties a target to a method or lambda; addObserver files it under
 * a name and an optional sender filter, and removal finds the entries again by the target's
 * address. Posts run the callbacks at once, except those for the main thread, which wait until its
 * dispatcher runs. The tests use centres of their own, apart from the one that races for the
 * shared default.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NDictionary.h"
#include "NInherits.h"
#include "NNotificationCenter.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

N_DECLARE_CLASSNAME(Observer);
N_DEFINE_CLASSNAME(Observer);

// Counts what it hears; can remove itself, or another observer, on hearing.
class Observer : public NInherits<Observer, NObject, Observer_className> {
public:
    explicit Observer(std::string label) : label(std::move(label)) {}
    void heard(NSmartPtr<NNotification> notification)
    {
        ++calls;
        names.push_back(testsupport::utf8(notification->name()));
        // Runs in the middle of a post, so the centre's entries change while they are being
        // delivered to.
        if (removeOnCall)
            center->removeObserver(removeOnCall, nullptr, nullptr);
    }
    NNotificationCallback* callback()
    {
        // Gives a fresh callback for each registration, bound to this observer's address, by which
        // removeObserver finds it later.
        return new NSpecificSelectorMethod<Observer, NSmartPtr<NNotification>>(this, &Observer::heard);
    }

    std::string label;
    int calls = 0;
    std::vector<std::string> names;
    NNotificationCenter* center = nullptr;
    const void* removeOnCall = nullptr;
};

TEST(Notifications, SenderFilterAndNameDecideWhoHears)
{
    NSmartPtr<NNotificationCenter> center = NNew<NNotificationCenter>();
    NSmartPtr<Observer> anyone = NNew<Observer>("any");
    NSmartPtr<Observer> filtered = NNew<Observer>("filtered");
    NSmartPtr<NObject> s = NNew<Observer>("s");
    // Same label as s but another object: the filter goes by identity, not by content.
    NSmartPtr<NObject> other = NNew<Observer>("s");
    // A null sender filter hears posts from anyone; the filter on s below also leaves out posts
    // without a sender.
    center->addObserver(anyone->callback(), NSTR("a"), nullptr);
    center->addObserver(filtered->callback(), NSTR("a"), s);

    struct Case {
        const char* name;
        NObject* sender;
        int anyone, filtered;
    };
    const Case cases[] = {
        {"a", s, 1, 1},
        {"a", other, 1, 0},
        {"a", nullptr, 1, 0},
        {"b", s, 0, 0},
    };
    for (const Case& c : cases) {
        int beforeAnyone = anyone->calls, beforeFiltered = filtered->calls;
        center->postNotification(NString::stringWithUTF8String(c.name), c.sender, nullptr);
        EXPECT_EQ(anyone->calls - beforeAnyone, c.anyone) << c.name << " from " << (c.sender ? "a sender" : "none");
        EXPECT_EQ(filtered->calls - beforeFiltered, c.filtered)
            << c.name << " from " << (c.sender == s.get() ? "s" : "another");
    }
    EXPECT_EQ(anyone->retainCount(), 1) << "observers are not retained";
}

TEST(Notifications, RemovingWithoutANameTakesEveryEntryOfTheTarget)
{
    NSmartPtr<NNotificationCenter> center = NNew<NNotificationCenter>();
    NSmartPtr<Observer> first = NNew<Observer>("first");
    NSmartPtr<Observer> second = NNew<Observer>("second");
    NSmartPtr<NObject> s = NNew<Observer>("s");
    // Each call adds four entries, three of them for first.
    auto registerAll = [&] {
        center->addObserver(first->callback(), NSTR("a"), nullptr);
        center->addObserver(first->callback(), NSTR("b"), nullptr);
        center->addObserver(first->callback(), NSTR("a"), s);
        center->addObserver(second->callback(), NSTR("a"), nullptr);
    };
    registerAll();
    center->removeObserver(first.get(), nullptr, nullptr);
    EXPECT_EQ(center->observerCount(), 1u) << "all of first's entries went";
    center->removeObserver(second.get(), nullptr, nullptr);

    registerAll();
    // A null sender matches the entries with a filter too, so both of first's "a" entries go and
    // two of four stay.
    center->removeObserver(first.get(), NSTR("a"), nullptr);
    EXPECT_EQ(center->observerCount(), 2u) << "first's \"b\" and second's \"a\" stay";
    center->postNotification(NSTR("a"), nullptr, nullptr);
    center->postNotification(NSTR("b"), nullptr, nullptr);
    EXPECT_EQ(first->names, std::vector<std::string>{"b"});
    EXPECT_EQ(second->names, std::vector<std::string>{"a"});

    // Adds to the two entries still there: 2 + 4 = 6, and removing the one filtered on s leaves 5.
    registerAll();
    center->removeObserver(first.get(), NSTR("a"), s);
    EXPECT_EQ(center->observerCount(), 5u) << "only the entry with that sender filter went";
    first->names.clear();
    center->postNotification(NSTR("a"), s, nullptr);
    EXPECT_EQ(first->names, std::vector<std::string>{"a"}) << "through its unfiltered entry alone";
}

TEST(Notifications, ObserverRemovedDuringAPostDoesNotMakeTheNextOneMissIt)
{
    NSmartPtr<NNotificationCenter> center = NNew<NNotificationCenter>();
    NSmartPtr<Observer> leaving = NNew<Observer>("leaving");
    NSmartPtr<Observer> staying = NNew<Observer>("staying");
    NSmartPtr<Observer> removedBeforeItsTurn = NNew<Observer>("removed");
    NSmartPtr<Observer> last = NNew<Observer>("last");
    // Only these two remove someone, so only they need the centre.
    leaving->center = staying->center = center;
    leaving->removeOnCall = leaving.get();
    staying->removeOnCall = removedBeforeItsTurn.get();
    center->addObserver(leaving->callback(), NSTR("a"), nullptr);
    center->addObserver(staying->callback(), NSTR("a"), nullptr);
    center->addObserver(removedBeforeItsTurn->callback(), NSTR("a"), nullptr);
    center->addObserver(last->callback(), NSTR("a"), nullptr);

    // Delivery follows the order of registration. leaving takes itself out and staying takes out
    // the third; a loop that simply advanced an index over the shrinking list would skip staying.
    center->postNotification(NSTR("a"), nullptr, nullptr);
    EXPECT_EQ(leaving->calls, 1);
    EXPECT_EQ(staying->calls, 1) << "behind the observer that removed itself";
    EXPECT_EQ(removedBeforeItsTurn->calls, 0) << "removed before its turn";
    EXPECT_EQ(last->calls, 1);

    // staying asks again to remove the observer that is already gone, which changes nothing.
    center->postNotification(NSTR("a"), nullptr, nullptr);
    EXPECT_EQ(leaving->calls, 1);
    EXPECT_EQ(staying->calls, 2);
    EXPECT_EQ(last->calls, 2);
}

TEST(Notifications, MainThreadPostsArriveFromTheQueueAndForeignObserversHearThem)
{
    NSmartPtr<NNotificationCenter> center = NNew<NNotificationCenter>();
    // Only its address counts: it stands for the observer when adding and removing.
    int token = 0;
    std::vector<std::string> heard;
    NNotificationCenterExt::addObserver(
        center, &token,
        [&](NSmartPtr<NNotification> notification) {
            NSmartPtr<NNumber> value = notification->userInfo()->objectForKey<NNumber>(NSTR("k"));
            heard.push_back(testsupport::utf8(notification->name()) + "=" + std::to_string(value->intValue()));
        },
        NSTR("a"), nullptr);
    // Joined before the check, so the post is already queued when heard is found empty; the lambda
    // runs only when the main thread's queue does.
    std::thread([&] {
        center->postNotificationMainThread(
            NSTR("a"), nullptr, NDictionary::dictionaryWithObjectForKey(NNumber::numberWithInt(7), NSTR("k")));
    }).join();
    EXPECT_TRUE(heard.empty());
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"a=7"});
    NNotificationCenterExt::removeObserver(center, &token, nullptr, nullptr);
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST(Notifications, SimultaneousFirstCallsShareOneDefaultCentre)
{
    constexpr int kThreads = 8;
    std::atomic<int> arrived{0};
    // Sized beforehand, so each thread writes its own element and no lock is needed.
    std::vector<NNotificationCenter*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++arrived;
            // Spins until the eighth thread has counted itself, so that the calls below start
            // close together.
            while (arrived < kThreads) {}
            seen[i] = NNotificationCenter::defaultCenter().get();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (NNotificationCenter* center : seen)
        EXPECT_EQ(center, seen[0]);
    EXPECT_EQ(NNotificationCenter::defaultCenter().get(), seen[0]);
}

TEST(NotificationDeathTest, NullNamesAndCallbacksAssert)
{
    // EXPECT_DEATH matches what the dying process writes to stderr, so the assertion text must go
    // there.
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NNotificationCenter> center = NNew<NNotificationCenter>();
    NSmartPtr<Observer> observer = NNew<Observer>("o");
    // Each statement runs in a child process; the parent's centre stays as it is and the next
    // check still runs.
    EXPECT_DEATH(NNotification::notification(nullptr, nullptr, nullptr), "fail");
    EXPECT_DEATH(center->addObserver(observer->callback(), nullptr, nullptr), "fail");
    EXPECT_DEATH(center->postNotification(nullptr, nullptr, nullptr), "fail");
    EXPECT_DEATH(center->removeObserver(nullptr, nullptr, nullptr), "fail");
}
