/*
 * Runs a table of bad calls on arrays, sets, dictionaries, a dictionary iterator and raw arrays,
 * each paired with the text its assertion has to print. The calls are stored as closures, so
 * building the table runs none of them. The loop at the end hands them one by one to a death test,
 * which runs the call in a child process and matches the child's stderr against the expected
 * report.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CollectionTestSupport.h"
#include "NDictionaryIterator.h"
#include "NMutableSet.h"
#include "TestSupport.h"

// Every misuse of the collections stops the process with its message.
TEST(CollectionDeathTest, MisuseAssertsWithItsMessage)
{
    // Death tests look at stderr alone, so the debug output has to go there before the first child
    // runs.
    testsupport::routeDebugOutputToStderr();
    struct Case {
        const char* message;
        std::function<void()> misuse;
    };
    NObject* null = nullptr;
    // The closures capture null by reference, so the table must not outlive this scope.
    const Case cases[] = {
        {"NULL value", [&] { NArray::arrayWithObject(null); }},
        {"NULL value", [&] { NMutableArray::mutableArray()->addObject(null); }},
        {"NULL value", [&] { testArray({1})->insertObjectAtIndex(null, 0); }},
        {"NULL value", [&] { NSet::setWithObject(null); }},
        {"NULL value", [&] { NMutableSet::mutableSetWithObjects(null); }},
        {"object is NULL", [&] { NMutableSet::mutableSet()->addObject(null); }},
        {"object is NULL", [&] { testArray({1})->replaceObjectAtIndexWithObject(0, null); }},
        {"attempt to put NULL value as key or value",
         [&] { NMutableDictionary::mutableDictionary()->setObjectForKey(null, NSTR("k")); }},
        {"attempt to put NULL value as key or value",
         [&] { NMutableDictionary::mutableDictionary()->setObjectForKey(NSTR("v"), null); }},
        {"NULL key or value", [&] { NDictionary::dictionaryWithObjectForKey(NSTR("v"), null); }},
        {"NULL key or value", [&] { NMutableDictionary::mutableDictionaryWithObjectForKey(null, NSTR("k")); }},
        {"NULL key is wrong", [&] { NMutableDictionary::mutableDictionary()->setValueForKey(NSTR("v"), null); }},
        {"key is NULL", [&] { NMutableDictionary::mutableDictionary()->removeObjectForKey(null); }},
        {"key/objects mismatch", [&] { NDictionary::dictionaryWithObjectsForKeys(testArray({1}), testArray({})); }},
        {"EPIC",
         [&] {
             NDictionaryIterator values(NMutableDictionary::mutableDictionary(), false);
             values.nextKeyWithValue(nullptr);
         }},
        {"Epic fail", [&] { NNew<NArray>()->firstObject(); }},
        {"Epic fail", [&] { NNew<NArray>()->lastObject(); }},
        {"Epic fail", [&] { NMutableArray::mutableArray()->removeFirstObject(); }},
        {"Epic fail", [&] { NMutableArray::mutableArray()->removeLastObject(); }},
        {"Index out of bounds", [&] { testArray({1})->objectAtIndex(1); }},
        {"Index out of bounds", [&] { testArray({1})->objectAtIndexNR(5); }},
        {"Index out of bounds", [&] { testArray({1})->removeObjectAtIndex(1); }},
        {"Index out of bounds", [&] { testArray({1})->insertObjectAtIndex(NSTR("x"), 2); }},
        {"Index out of bounds", [&] { testArray({1})->exchangeObjectsWithIndexes(0, 1); }},
        {"Index out of bounds", [&] { testArray({1})->replaceObjectAtIndexWithObject(3, NSTR("x")); }},
        {"Index out of bounds", [&] { NTRawArray<int>()[0]; }},
        {"Index out of bounds", [&] { NTArray<int>(2)[2]; }},
        {"out of range",
         [&] {
             // Start 1 is a valid index, but 1 + 2 = 3 passes the count of 2, so the end of the
             // range is what trips the check.
             testArray({1, 2})->indexOfObjectInRange(NSTR("x"), NMakeRange(1, 2));
         }},
        {"Out of bounds",
         [&] {
             // Here the start already equals the count of 2, and a length of 1 reaches past it.
             testArray({1, 2})->removeObjectsInRange(NMakeRange(2, 1));
         }},
    };
    for (const Case& c : cases) {
        // Path and line number vary, hence the pattern. The message goes in unescaped, so new rows
        // must avoid regex characters or escape them. The newline right after it keeps "NULL
        // value" from matching a longer message that merely begins that way.
        std::string pattern = std::string("ASSERTION FAILED at .*:[0-9]+:\n") + c.message + "\n";
        EXPECT_DEATH(c.misuse(), pattern) << c.message;
    }
}
