/*
 * Checks attributed strings, which pair a text with runs: ranges of characters that each carry a
 * dictionary of attributes. Fixed examples come first, and most of them compare the list of runs,
 * written as "location:length" items, before and after an edit. They pin down how runs are cut,
 * moved, dropped and joined, and which dictionaries are shared or copied. The last test makes
 * random edits to a string and to a simple model with one attribute map per character, and
 * compares the two after each step. Helpers build the dictionaries, print the runs and convert
 * between dictionaries and maps.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NAttributedStringEnumerator.h"
#include "NMutableAttributedString.h"
#include "NNumber.h"
#include "TestSupport.h"

using testsupport::str;
using testsupport::utf8;

namespace {

// A dictionary of string keys and string values.
NSmartPtr<NDictionary> dict(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    // The object returned is a mutable dictionary behind the plain type. Tests that expect an
    // immutable dictionary in a result therefore also show that a copy was made.
    NSmartPtr<NMutableDictionary> result = NMutableDictionary::mutableDictionary();
    for (const auto& [key, value] : entries)
        result->setObjectForKey(str(value), str(key));
    return result;
}

// The runs as "location:length" items, read through the enumerator.
std::string runList(NAttributedString* string)
{
    std::string list;
    NSmartPtr<NAttributedStringEnumerator> runs = string->enumerateAttributes();
    NRange range;
    // The enumerator fills the range and returns the run's dictionary, and null ends the loop. A
    // run with an empty dictionary is still listed, while characters without a run show up only as
    // a gap between items.
    while (runs->nextObject(range))
        list += (list.empty() ? "" : " ") + std::to_string(range.location) + ":" + std::to_string(range.length);
    return list;
}

// Returns a pointer without a reference, or null where no run covers the index. It is valid only
// while the string keeps that dictionary, so callers use it before the next edit.
NDictionary* attributesAt(NAttributedString* string, uint64_t index)
{
    NSmartPtr<NDictionary> attributes = string->attributesAtIndex(index, nullptr);
    return attributes.get(); // the string holds it
}

// Eight characters with the runs (0, 2) {k: A} and (5, 3) {k: B}.
NSmartPtr<NMutableAttributedString> twoRuns()
{
    // Characters 2 to 4 have no run. Many tests use this gap to tell plain text from text with an
    // empty dictionary.
    NSmartPtr<NMutableAttributedString> string = NNew<NMutableAttributedString>(NSTR("abcdefgh"), nullptr);
    string->setAttributes(dict({{"k", "A"}}), NMakeRange(0, 2));
    string->setAttributes(dict({{"k", "B"}}), NMakeRange(5, 3));
    return string;
}

} // namespace

TEST(AttributedString, ConstructionHoldsTextAndDictionary)
{
    NSmartPtr<NString> text = str("Hello");
    NSmartPtr<NDictionary> attributes = dict({{"k", "v"}});
    NSmartPtr<NAttributedString> plain = NNew<NAttributedString>(text, attributes);
    EXPECT_EQ(plain->string().get(), text.get()) << "the text is held, not copied";
    EXPECT_EQ(plain->attributesAtIndex(4, nullptr).get(), attributes.get()) << "and so is the dictionary";
    EXPECT_EQ(runList(plain), "0:5");

    // With a dictionary even an empty text has one run, of length zero. Without a dictionary there
    // is no run at all.
    NSmartPtr<NAttributedString> emptyWithDictionary = NNew<NAttributedString>(NSTR(""), attributes);
    EXPECT_EQ(runList(emptyWithDictionary), "0:0");
    NSmartPtr<NAttributedString> noDictionary = NNew<NAttributedString>(NSTR(""), nullptr);
    EXPECT_EQ(runList(noDictionary), "");
    // A lookup that finds no run must leave the caller's range as it was, so the odd starting
    // value serves as a marker.
    NRange untouched = NMakeRange(7, 7);
    EXPECT_EQ(noDictionary->attributesAtIndex(0, &untouched).get(), nullptr);
    EXPECT_TRUE(NEqualRanges(untouched, NMakeRange(7, 7)));
    EXPECT_EQ(NNew<NAttributedString>()->length(), 0u);

    NSmartPtr<NMutableAttributedString> editable = NNew<NMutableAttributedString>(text, attributes);
    EXPECT_NE(editable->string().get(), text.get()) << "the mutable form copies the text";
    // The plain and the mutable accessor must give the same object, or edits made through one
    // would not show in the other.
    EXPECT_EQ(editable->string().get(), static_cast<NString*>(editable->mutableString().get()));
    NSmartPtr<NMutableDictionary> own = editable->mutableAttributesAtIndex(0, nullptr);
    EXPECT_NE(own.get(), nullptr);
    EXPECT_NE(static_cast<NDictionary*>(own.get()), attributes.get()) << "and the dictionary";
    EXPECT_TRUE(own->isEqual(attributes));
    // A null text is taken as an empty one.
    EXPECT_EQ(runList(NMutableAttributedString::mutableAttributedString(nullptr)), "");
    EXPECT_EQ(NMutableAttributedString::mutableAttributedString(nullptr)->length(), 0u);
}

TEST(AttributedString, FindingRuns)
{
    // Twelve characters with the runs (2, 3) and (7, 2).
    NSmartPtr<NMutableAttributedString> string = NNew<NMutableAttributedString>(NSTR("0123456789ab"), nullptr);
    string->setAttributes(dict({{"k", "A"}}), NMakeRange(2, 3));
    string->setAttributes(dict({{"k", "B"}}), NMakeRange(7, 2));
    const uint64_t none = NIndexNotFound;
    // The runs cover 2 to 4 and 7 to 8. Direction -1 gives the first run that ends after the
    // position, and +1 the last run that starts at or before it. Position 5 in the gap therefore
    // gives run 1 for -1 and run 0 for +1. Inside a run both give that run. Positions before the
    // first run or past the last one have an answer in one direction only.
    const struct {
        // Signed, because the table also asks about position -1.
        int64_t position;
        uint64_t containing, before, after; // direction -1 and +1
    } table[] = {
        {-1, none, 0, none}, {0, none, 0, none}, {2, 0, 0, 0}, {4, 0, 0, 0},       {5, none, 1, 0},
        {6, none, 1, 0},     {7, 1, 1, 1},       {8, 1, 1, 1}, {9, none, none, 1}, {40, none, none, 1},
    };
    for (const auto& row : table) {
        EXPECT_EQ(string->findRangeIndex(row.position), row.containing) << row.position;
        EXPECT_EQ(string->findNearestRangeIndex(row.position, -1), row.before) << row.position;
        EXPECT_EQ(string->findNearestRangeIndex(row.position, 1), row.after) << row.position;
        // Direction 0 finds nothing, even for a position inside a run.
        EXPECT_EQ(string->findNearestRangeIndex(row.position, 0), none) << row.position;
    }
    EXPECT_EQ(NNew<NAttributedString>(NSTR("abc"), nullptr)->findNearestRangeIndex(1, 1), none);

    NRange range = NMakeRange(0, 0);
    NSmartPtr<NDictionary> found = string->attributesAtIndex(8, &range);
    // The whole run comes back, not the part from position 8 on.
    EXPECT_TRUE(NEqualRanges(range, NMakeRange(7, 2)));
    EXPECT_TRUE(found->isEqual(dict({{"k", "B"}})));
}

TEST(AttributedString, Substrings)
{
    NSmartPtr<NMutableAttributedString> source = twoRuns();
    // Characters 1 to 5 cut both runs. The first keeps only character 1, which becomes 0:1, and
    // the second only character 5, which moves down by one to 4:1.
    NSmartPtr<NAttributedString> part = source->attributedSubstringFromRange(NMakeRange(1, 5));
    EXPECT_EQ(utf8(part->string()), "bcdef");
    EXPECT_EQ(runList(part), "0:1 4:1");
    NDictionary* first = attributesAt(part, 0);
    EXPECT_TRUE(first->isEqual(dict({{"k", "A"}})));
    EXPECT_NE(first, static_cast<NDictionary*>(source->mutableAttributesAtIndex(0, nullptr).get()));
    EXPECT_EQ(NQueryClass<NMutableDictionary>(first), nullptr) << "immutable copies";

    NSmartPtr<NMutableAttributedString> editable = source->mutableAttributedSubstringFromRange(NMakeRange(4, 4));
    EXPECT_EQ(utf8(editable->string()), "efgh");
    // The substring starts at 4, so the run at 5 moves to 1 and keeps its full length of 3.
    EXPECT_EQ(runList(editable), "1:3");
    EXPECT_NE(editable->mutableAttributesAtIndex(1, nullptr).get(), nullptr) << "mutable copies";
    // The range lies wholly in the gap, so the result has no runs rather than one empty run.
    EXPECT_EQ(runList(source->attributedSubstringFromRange(NMakeRange(2, 3))), "");
}

TEST(AttributedString, DeletingCharactersMovesTheRunsAfter)
{
    NSmartPtr<NMutableAttributedString> string = twoRuns();
    // Removes "d" from the gap. The first run stays and the second moves from 5 to 4.
    string->deleteCharactersInRange(NMakeRange(3, 1));
    EXPECT_EQ(utf8(string->string()), "abcefgh");
    EXPECT_EQ(runList(string), "0:2 4:3");
    EXPECT_TRUE(attributesAt(string, 1)->isEqual(dict({{"k", "A"}})));
    EXPECT_TRUE(attributesAt(string, 4)->isEqual(dict({{"k", "B"}})));
    string = twoRuns();
    // Removes "b" from inside the first run, which shrinks to one character while the second moves
    // down. The same call again now meets "c" in the gap, so only the second run moves, from 4 to
    // 3.
    string->deleteCharactersInRange(NMakeRange(1, 1));
    EXPECT_EQ(runList(string), "0:1 4:3");
    string->deleteCharactersInRange(NMakeRange(1, 1));
    EXPECT_EQ(runList(string), "0:1 3:3");

    // Deleting across the gap joins equal runs.
    NSmartPtr<NMutableAttributedString> same = NNew<NMutableAttributedString>(NSTR("abcdefgh"), nullptr);
    same->setAttributes(dict({{"k", "A"}}), NMakeRange(0, 2));
    // Equal to the first run but kept apart by the gap. Only touching runs join.
    same->setAttributes(dict({{"k", "A"}}), NMakeRange(5, 3));
    EXPECT_EQ(runList(same), "0:2 5:3");
    // Once characters 2 to 4 are gone the second run starts at 2, right where the first ends, and
    // the two become 0:5.
    same->deleteCharactersInRange(NMakeRange(2, 3));
    EXPECT_EQ(runList(same), "0:5");
}

TEST(AttributedString, AddingAndRemovingAttributes)
{
    NSmartPtr<NMutableAttributedString> string = NNew<NMutableAttributedString>(NSTR("abcdef"), nullptr);
    string->addAttributes(dict({{"k", "v"}}), NMakeRange(1, 3));
    EXPECT_EQ(runList(string), "1:3");
    // Removing the last key takes the run away altogether and leaves plain text behind.
    string->removeAttribute(NSTR("k"), NMakeRange(1, 3));
    EXPECT_EQ(runList(string), "");

    // Two touching runs that differ in one attribute join once it is the same.
    string->setAttributes(dict({{"k", "1"}}), NMakeRange(0, 2));
    string->setAttributes(dict({{"k", "1"}, {"j", "2"}}), NMakeRange(2, 3));
    EXPECT_EQ(runList(string), "0:2 2:3");
    string->addAttribute(NSTR("j"), NSTR("2"), NMakeRange(0, 2));
    EXPECT_EQ(runList(string), "0:5");

    // Adding over a partly covered range cuts the run and fills the gap.
    string->addAttribute(NSTR("x"), NSTR("y"), NMakeRange(3, 3));
    EXPECT_EQ(runList(string), "0:3 3:2 5:1");
    EXPECT_TRUE(attributesAt(string, 5)->isEqual(dict({{"x", "y"}})));
    EXPECT_TRUE(attributesAt(string, 3)->isEqual(dict({{"k", "1"}, {"j", "2"}, {"x", "y"}})));

    // Removing a key from the middle of a run cuts it in three.
    string->removeAttribute(NSTR("k"), NMakeRange(1, 1));
    EXPECT_EQ(runList(string), "0:1 1:1 2:1 3:2 5:1");

    // setAttributes replaces whatever was there; an empty dictionary leaves
    // an empty run.
    string->setAttributes(dict({}), NMakeRange(0, 6));
    // Unlike removing the last key, setting an empty dictionary keeps a run, so the lookup below
    // finds a dictionary with no entries and not null.
    EXPECT_EQ(runList(string), "0:6");
    EXPECT_EQ(attributesAt(string, 2)->count(), 0u);
}

TEST(AttributedString, SplittingAtARunBoundaryChangesNothing)
{
    NSmartPtr<NMutableAttributedString> string = twoRuns();
    // These raw pointers rely on the string to keep the dictionaries alive. They are compared by
    // address later, which a rebuilt but equal dictionary would fail.
    NMutableDictionary* first = string->mutableAttributesAtIndex(0, nullptr);
    NMutableDictionary* second = string->mutableAttributesAtIndex(5, nullptr);
    // Both edits cover exactly one run and change no attribute, so there is nothing to cut and no
    // reason for a new dictionary.
    string->addAttributes(dict({}), NMakeRange(0, 2));
    string->removeAttribute(NSTR("absent"), NMakeRange(5, 3));
    EXPECT_EQ(runList(string), "0:2 5:3");
    EXPECT_EQ(string->mutableAttributesAtIndex(0, nullptr).get(), first) << "the very same dictionaries";
    EXPECT_EQ(string->mutableAttributesAtIndex(5, nullptr).get(), second);
}

TEST(AttributedString, InsertingAttributedText)
{
    NSmartPtr<NMutableAttributedString> string = NNew<NMutableAttributedString>(NSTR("abcdef"), dict({{"k", "v"}}));
    string->insertAttributedString(NNew<NAttributedString>(NSTR("XY"), nullptr), 3);
    EXPECT_EQ(utf8(string->string()), "abcXYdef");
    EXPECT_EQ(runList(string), "0:3 5:3") << "the run is cut around plain text";
    // Each half needs a dictionary of its own, or editing one through the mutable accessor would
    // change the other as well.
    NMutableDictionary* left = string->mutableAttributesAtIndex(0, nullptr);
    NMutableDictionary* right = string->mutableAttributesAtIndex(5, nullptr);
    EXPECT_NE(left, right);
    EXPECT_TRUE(left->isEqual(right));

    // Text with the same attributes fills the gap and everything joins.
    string->insertAttributedString(NNew<NAttributedString>(NSTR("--"), dict({{"k", "v"}})), 4);
    EXPECT_EQ(utf8(string->string()), "abcX--Ydef");
    EXPECT_EQ(runList(string), "0:3 4:2 7:3");
    // Replacing the plain "X" at 3 bridges 0:3 and 4:2 into 0:6. The plain "Y" at 6 still keeps
    // 7:3 apart.
    string->replaceCharactersInRange(NMakeRange(3, 1), NNew<NAttributedString>(NSTR("="), dict({{"k", "v"}})));
    EXPECT_EQ(runList(string), "0:6 7:3");
    // This run touches 7:3 but has another value for the key, so it stays separate.
    string->appendAttributedString(NNew<NAttributedString>(NSTR("!"), dict({{"k", "w"}})));
    EXPECT_EQ(utf8(string->string()), "abc=--Ydef!");
    EXPECT_EQ(runList(string), "0:6 7:3 10:1");
    string->insertAttributedString(NNew<NAttributedString>(), 0);
    EXPECT_EQ(runList(string), "0:6 7:3 10:1");

    // A string inserted into itself is read as it was before.
    NSmartPtr<NMutableAttributedString> twice = NNew<NMutableAttributedString>(NSTR("ab"), dict({{"k", "v"}}));
    twice->appendAttributedString(twice);
    EXPECT_EQ(utf8(twice->string()), "abab");
    EXPECT_EQ(runList(twice), "0:4");
    // Keeps the first "a" and the last "b" of "abab" and puts the whole old text between them:
    // "a", "abab", "b". All pieces carry equal attributes, so one run covers the six characters.
    twice->replaceCharactersInRange(NMakeRange(1, 2), twice);
    EXPECT_EQ(utf8(twice->string()), "aababb");
    EXPECT_EQ(runList(twice), "0:6");

    twice->setAttributedString(twoRuns());
    EXPECT_EQ(utf8(twice->string()), "abcdefgh");
    EXPECT_EQ(runList(twice), "0:2 5:3");
    // Setting new contents must not separate the text from its mutable accessor.
    EXPECT_EQ(twice->string().get(), static_cast<NString*>(twice->mutableString().get()));
}

// New plain text carries no attributes, so the string equals one built
// without the edit.
TEST(AttributedString, ReplacingTextLeavesNoEmptyRuns)
{
    NSmartPtr<NMutableAttributedString> edited = NNew<NMutableAttributedString>(NSTR("Hello world"), nullptr);
    edited->addAttribute(NSTR("k"), NSTR("v"), NMakeRange(0, 5));
    // The replaced word had no run and neither has the new one. An empty run left here would make
    // the strings unequal, since runs are part of the comparison.
    edited->replaceCharactersInRangeWithString(NMakeRange(6, 5), NSTR("there"));
    NSmartPtr<NMutableAttributedString> built = NNew<NMutableAttributedString>(NSTR("Hello there"), nullptr);
    built->addAttribute(NSTR("k"), NSTR("v"), NMakeRange(0, 5));
    EXPECT_EQ(runList(edited), "0:5");
    EXPECT_TRUE(edited->isEqual(built));
    EXPECT_EQ(edited->hash(), built->hash());

    // Plain text replaces the "e" inside the run, which leaves a one-character hole at 1.
    edited->replaceCharactersInRangeWithString(NMakeRange(1, 1), NSTR("a"));
    EXPECT_EQ(utf8(edited->string()), "Hallo there");
    EXPECT_EQ(runList(edited), "0:1 2:3");
    // A null replacement only deletes. The hole closes, so 0:1 and the former 2:3 touch and become
    // 0:4.
    edited->replaceCharactersInRangeWithString(NMakeRange(1, 1), nullptr);
    EXPECT_EQ(runList(edited), "0:4") << "the runs either side join";
}

TEST(AttributedString, Description)
{
    NSmartPtr<NAttributedString> hello = NNew<NAttributedString>(NSTR("Hello world"), nullptr);
    NSmartPtr<NMutableAttributedString> marked = hello->mCopy<NMutableAttributedString>();
    marked->setAttributes(dict({{"k", "v"}}), NMakeRange(0, 5));
    // The text is marked up run by run, with the attributes written straight after the length. The
    // brackets that follow list the runs again, with a space after each, so a string without runs
    // ends in "[]".
    EXPECT_EQ(utf8(marked->description()), "<r 0:5k:v>Hello</r> world[0:5 ]");
    marked->addAttribute(NSTR("n"), NNumber::numberWithInt(7), NMakeRange(6, 5));
    EXPECT_EQ(utf8(marked->description()), "<r 0:5k:v>Hello</r> <r 6:5n:7>world</r>[0:5 6:5 ]");
    EXPECT_EQ(utf8(hello->description()), "Hello world[]");
}

TEST(AttributedString, EqualityAndCopies)
{
    NSmartPtr<NMutableAttributedString> original = twoRuns();
    NSmartPtr<NAttributedString> frozen = original->tCopy<NAttributedString>();
    ASSERT_NE(frozen.get(), nullptr);
    EXPECT_EQ(NQueryClass<NMutableAttributedString>(frozen.get()), nullptr);
    EXPECT_TRUE(frozen->isEqual(original));
    EXPECT_TRUE(original->isEqual(frozen));
    EXPECT_EQ(frozen->hash(), original->hash());

    // The copy keeps the text and runs it had.
    original->deleteCharactersInRange(NMakeRange(0, 3));
    EXPECT_EQ(utf8(frozen->string()), "abcdefgh");
    EXPECT_EQ(runList(frozen), "0:2 5:3");
    EXPECT_FALSE(frozen->isEqual(original));

    NSmartPtr<NMutableAttributedString> thawed = frozen->mCopy<NMutableAttributedString>();
    ASSERT_NE(thawed.get(), nullptr);
    EXPECT_TRUE(thawed->isEqual(frozen));
    // The accessor hands out the string's own dictionary, so this changes the string itself. The
    // string it was copied from must keep its old value.
    thawed->mutableAttributesAtIndex(0, nullptr)->setObjectForKey(NSTR("changed"), NSTR("k"));
    EXPECT_TRUE(attributesAt(frozen, 0)->isEqual(dict({{"k", "A"}}))) << "its own dictionaries";
    EXPECT_FALSE(thawed->isEqual(frozen));

    // Same text and attributes, different runs.
    NSmartPtr<NMutableAttributedString> split = NNew<NMutableAttributedString>(NSTR("ab"), nullptr);
    split->setAttributes(dict({{"k", "v"}}), NMakeRange(0, 1));
    NSmartPtr<NMutableAttributedString> shifted = NNew<NMutableAttributedString>(NSTR("ab"), nullptr);
    shifted->setAttributes(dict({{"k", "v"}}), NMakeRange(1, 1));
    EXPECT_FALSE(split->isEqual(shifted));
    EXPECT_FALSE(split->isEqual(NSTR("ab")));
    EXPECT_FALSE(split->isEqual(nullptr));
}

TEST(AttributedString, EnumeratorKeepsTheStringAndSurvivesEdits)
{
    // Declared outside the block so that it outlives the local pointer to the string.
    NSmartPtr<NAttributedStringEnumerator> runs;
    {
        NSmartPtr<NMutableAttributedString> string = twoRuns();
        runs = string->enumerateAttributes();
    }
    // The string's only owner now is the enumerator.
    NRange range;
    NSmartPtr<NDictionary> first = runs->nextObject(range);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_TRUE(NEqualRanges(range, NMakeRange(0, 2)));
    EXPECT_TRUE(first->isEqual(dict({{"k", "A"}})));
    // The form without a range returns a plain object but moves the same position on, so it gives
    // the second run here.
    NSmartPtr<NObject> second = runs->nextObject();
    EXPECT_TRUE(second->isEqual(dict({{"k", "B"}})));
    EXPECT_EQ(runs->nextObject().get(), nullptr);
    EXPECT_EQ(runs->nextObject(range).get(), nullptr);

    NSmartPtr<NMutableAttributedString> string = twoRuns();
    // Fills character 2 of the gap, which makes three runs: 0:2, 2:1 and 5:3. The two steps that
    // follow bring the enumerator to index 2.
    string->addAttribute(NSTR("z"), NSTR("1"), NMakeRange(2, 1));
    NSmartPtr<NAttributedStringEnumerator> walking = string->enumerateAttributes();
    EXPECT_NE(walking->nextObject(range).get(), nullptr);
    EXPECT_NE(walking->nextObject(range).get(), nullptr);
    string->deleteCharactersInRange(NMakeRange(1, 6)); // two of the three runs go
    // Only "a" and "h" are left, with the runs 0:1 and 1:1, so index 2 is past the end for now.
    EXPECT_EQ(walking->nextObject(range).get(), nullptr);
    string->appendAttributedString(twoRuns());
    EXPECT_NE(walking->nextObject(range).get(), nullptr) << "it goes on at the same index";
    // The appended text starts at 2 and its runs come to lie at 2:2 and 7:3. The first of them has
    // index 2, since it differs from the run before it and does not join it.
    EXPECT_TRUE(NEqualRanges(range, NMakeRange(2, 2)));
}

TEST(AttributedStringDeathTest, PositionsBeyondTheText)
{
    // A death test matches its pattern against what the dying child process writes to stderr, so
    // the messages have to be sent there first.
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NMutableAttributedString> string = twoRuns();
    NSmartPtr<NAttributedString> other = NNew<NAttributedString>(NSTR("x"), nullptr);
    // The text has eight characters, so 8 would be the last place to insert and 9 is one beyond
    // it. In the next call the range 6 to 8 ends at 9, again one too far.
    EXPECT_DEATH(string->insertAttributedString(other, 9), "Out of bounds");
    EXPECT_DEATH(string->replaceCharactersInRange(NMakeRange(6, 3), other), "out of range");
    EXPECT_DEATH(string->setAttributes(nullptr, NMakeRange(0, 1)), "ASSERTION FAILED");
}

// Random edits against a model that stores the attributes of every
// character. After each edit the string must hold the model's text and
// attributes, with sorted, separate runs inside the text, each with a
// dictionary of its own, and no two touching runs with equal dictionaries.
namespace {

// An ordered map, so two sets of attributes compare equal whatever the order in which they were
// filled.
typedef std::map<std::string, int> Attributes;

// The plain counterpart of the string under test, with no runs at all. The two members must have
// the same length, with one map for each character, so every change has to be made to both.
struct Model {
    std::string text;
    std::vector<Attributes> attributes;

    // The other model must be a separate object, because inserting a vector's own elements through
    // its own iterators is not allowed.
    void insert(size_t index, const Model& other)
    {
        text.insert(index, other.text);
        attributes.insert(attributes.begin() + long(index), other.attributes.begin(), other.attributes.end());
    }
    void erase(NRange range)
    {
        text.erase(range.location, range.length);
        attributes.erase(attributes.begin() + long(range.location),
                         attributes.begin() + long(range.location + range.length));
    }
};

// Turns a map into a dictionary with string keys and number values. Reading it back with the
// function below gives the same map.
NSmartPtr<NDictionary> toDictionary(const Attributes& attributes)
{
    NSmartPtr<NMutableDictionary> result = NMutableDictionary::mutableDictionary();
    for (const auto& [key, value] : attributes)
        result->setObjectForKey(NNumber::numberWithInt(value), str(key));
    return result;
}

// A missing dictionary and an empty one both give an empty map, so the comparison cannot tell
// plain text from an empty run. Keys must be strings and values numbers.
Attributes fromDictionary(NDictionary* dictionary)
{
    Attributes result;
    if (!dictionary)
        return result;
    NSmartPtr<NArray> keys = dictionary->allKeys();
    for (uint64_t i = 0; i < keys->count(); ++i) {
        NObject* key = keys->objectAtIndexNR(i);
        result[utf8(NQueryClass<NString>(key))] = NQueryClass<NNumber>(dictionary->objectForKey(key).get())->intValue();
    }
    return result;
}

// Makes the random input for the edits. All draws come from one generator, so a seed fixes the
// whole sequence and a failing step can be repeated.
class RandomEdits {
public:
    explicit RandomEdits(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, so n must be above zero.
    int below(int n) { return int(m_random() % unsigned(n)); }
    // Just three keys, and values of 0 or 1, so that neighbouring runs often turn out equal and
    // have to join.
    std::string key() { return std::string(1, char('a' + below(3))); }
    Attributes attributes()
    {
        Attributes result;
        // Up to two draws. They may hit the same key, in which case the later value stands and the
        // map has one entry.
        for (int n = below(3); n > 0; --n)
            result[key()] = below(2);
        return result;
    }
    NRange range(size_t length)
    {
        // The location may equal the length, and the range may be empty. With 8 characters and
        // location 5 the length is 0 to 3, so the range never passes the end of the text.
        uint64_t location = uint64_t(below(int(length) + 1));
        return NMakeRange(location, uint64_t(below(int(length - location) + 1)));
    }
    // A short text with random attributes, and its model.
    NSmartPtr<NAttributedString> source(Model& model)
    {
        // Clears only what the model held before. The text gets 0 to 4 letters, so empty sources
        // come up too.
        model.text.clear();
        for (int n = below(5); n > 0; --n)
            model.text.push_back(char('A' + below(26)));
        model.attributes.assign(model.text.size(), Attributes());
        NSmartPtr<NMutableAttributedString> result = NNew<NMutableAttributedString>(str(model.text), nullptr);
        for (int n = below(3); n > 0; --n) {
            NRange r = range(model.text.size());
            Attributes added = attributes();
            // The same addition goes to the string as a range and to the model character by
            // character, which keeps the two in step.
            result->addAttributes(toDictionary(added), r);
            for (uint64_t i = r.location; i < NMaxRange(r); ++i)
                for (const auto& [k, v] : added)
                    model.attributes[i][k] = v;
        }
        // About half of the sources are immutable, so the edits meet both kinds of argument.
        if (below(2))
            return result->tCopy<NAttributedString>();
        return result;
    }

private:
    std::mt19937 m_random;
};

// Walks the runs once to check their form, then compares each character with the model. An ASSERT
// leaves only this function, so the caller has to look for a failure itself.
void expectMatches(NMutableAttributedString* string, const Model& model, const std::string& step)
{
    ASSERT_EQ(utf8(string->string()), model.text) << step;
    NSmartPtr<NAttributedStringEnumerator> runs = string->enumerateAttributes();
    NRange range, previous = NMakeRange(0, 0);
    NSmartPtr<NDictionary> previousAttributes;
    // Dictionaries by address. Seeing one twice means that two runs share it, and an edit to one
    // run would then change the other.
    std::set<NDictionary*> seen;
    bool first = true;
    while (NSmartPtr<NDictionary> attributes = runs->nextObject(range)) {
        ASSERT_GT(range.length, 0u) << step;
        ASSERT_LE(NMaxRange(range), model.text.size()) << step;
        ASSERT_NE(NQueryClass<NMutableDictionary>(attributes.get()), nullptr) << step;
        ASSERT_TRUE(seen.insert(attributes.get()).second) << step << ": a dictionary shared by two runs";
        if (!first) {
            ASSERT_GE(range.location, NMaxRange(previous)) << step << ": runs out of order or overlapping";
            // Touching runs are allowed as long as they differ. Equal runs are allowed as long as
            // there is a gap between them.
            ASSERT_FALSE(range.location == NMaxRange(previous) && attributes->isEqual(previousAttributes))
                << step << ": touching equal runs at " << range.location;
        }
        first = false;
        previous = range;
        previousAttributes = attributes;
    }
    // The form of the runs says nothing about their contents, so each character's attributes are
    // looked up separately, including those without a run.
    for (size_t i = 0; i < model.text.size(); ++i)
        ASSERT_EQ(fromDictionary(string->attributesAtIndex(i, nullptr)), model.attributes[i])
            << step << ": character " << i;
}

} // namespace

TEST(AttributedString, RandomEditsAgreeWithAPerCharacterModel)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        RandomEdits random(seed);
        Model model;
        NSmartPtr<NMutableAttributedString> string = NNew<NMutableAttributedString>(NSTR(""), nullptr);
        for (int step = 0; step < 400; ++step) {
            size_t length = model.text.size();
            // Drawn from the length before the edit, so the range fits both the string and the
            // model. Some operations use only its location, and some do not use it.
            NRange r = random.range(length);
            Model other;
            int operation = random.below(11);
            // Operations 5 to 10 can make the text longer, so above 30 characters they become
            // deletions. The longest text possible is 60, when 30 characters are inserted into
            // themselves.
            if (length > 30 && operation >= 5)
                operation = 4; // keep the text short
            switch (operation) {
            case 0: {
                Attributes set = random.attributes();
                // An empty set leaves an empty run in the string and empty maps in the model,
                // which compare as equal.
                string->setAttributes(toDictionary(set), r);
                for (uint64_t i = r.location; i < NMaxRange(r); ++i)
                    model.attributes[i] = set;
                break;
            }
            case 1: {
                std::string key = random.key();
                int value = random.below(2);
                string->addAttribute(str(key), NNumber::numberWithInt(value), r);
                for (uint64_t i = r.location; i < NMaxRange(r); ++i)
                    model.attributes[i][key] = value;
                break;
            }
            case 2: {
                Attributes added = random.attributes();
                string->addAttributes(toDictionary(added), r);
                for (uint64_t i = r.location; i < NMaxRange(r); ++i)
                    for (const auto& [k, v] : added)
                        model.attributes[i][k] = v;
                break;
            }
            case 3: {
                std::string key = random.key();
                // The key may be absent from some or all of the range, and both sides then leave
                // those characters alone.
                string->removeAttribute(str(key), r);
                for (uint64_t i = r.location; i < NMaxRange(r); ++i)
                    model.attributes[i].erase(key);
                break;
            }
            case 4:
                string->deleteCharactersInRange(r);
                model.erase(r);
                break;
            case 5: {
                NSmartPtr<NAttributedString> source = random.source(other);
                string->insertAttributedString(source, r.location);
                model.insert(r.location, other);
                break;
            }
            case 6: {
                NSmartPtr<NAttributedString> source = random.source(other);
                string->replaceCharactersInRange(r, source);
                // Erasing first and then inserting at the same location gives the model the effect
                // of a replacement, even when either part is empty.
                model.erase(r);
                model.insert(r.location, other);
                break;
            }
            case 7: {
                // Only the text in the model is wanted, so the string that is returned is dropped.
                random.source(other);
                string->replaceCharactersInRangeWithString(r, str(other.text));
                // Replacing with a bare text carries no attributes, so the model's random ones are
                // cleared to match.
                other.attributes.assign(other.text.size(), Attributes());
                model.erase(r);
                model.insert(r.location, other);
                break;
            }
            case 8: {
                NSmartPtr<NAttributedString> source = random.source(other);
                string->appendAttributedString(source);
                model.insert(model.text.size(), other);
                break;
            }
            case 9: {
                // The model is copied before it changes, because the string too must read itself
                // as it was before the insertion.
                other = model;
                string->insertAttributedString(string, r.location);
                model.insert(r.location, other);
                break;
            }
            default: {
                NSmartPtr<NAttributedString> source = random.source(other);
                string->setAttributedString(source);
                model = other;
                break;
            }
            }
            expectMatches(string, model,
                          "seed " + std::to_string(seed) + " step " + std::to_string(step) + " operation "
                              + std::to_string(operation));
            // Once the string and the model differ, all later steps would fail as well, so the
            // test stops at the first bad one.
            if (HasFatalFailure())
                return;
        }
    }
}
