/*
 * Checks how error and exception objects keep their parts and turn them into text. An error comes
 * from a result code with an optional dictionary, or from a text alone; an exception takes a name,
 * a reason and a dictionary. The expected strings are exact, line breaks included, so a change of
 * format shows up here.
 */
#include <gtest/gtest.h>

#include "NError.h"
#include "NException.h"
#include "TestSupport.h"

using testsupport::utf8;

TEST(Error, CodeAndDictionary)
{
    NSmartPtr<NError> missing = NError::error(NResultFileNotFound, nullptr);
    EXPECT_EQ(missing->result(), -506);
    EXPECT_EQ(missing->userInfo().get(), nullptr);
    EXPECT_EQ(utf8(missing->description()), "<NError: -506>");
    EXPECT_EQ(utf8(missing->humanReadableText()), "<NError: -506>");

    // A text alone gives the code -1, and the text itself is kept in a dictionary under
    // kNErrorHumanReadableTag.
    NSmartPtr<NError> fromText = NError::error(NSTR("disk on fire"));
    EXPECT_EQ(fromText->result(), -1);
    EXPECT_EQ(utf8(fromText->humanReadableText()), "disk on fire");
    EXPECT_EQ(utf8(fromText->userInfo()->stringForKey(NSTR("kNErrorHumanReadableTag"))), "disk on fire");
    EXPECT_EQ(utf8(fromText->description()), "<NError: -1{\n  kNErrorHumanReadableTag: disk on fire}\n>");

    // A dictionary without the text: the description stands in.
    NSmartPtr<NDictionary> details = NDictionary::dictionaryWithObjectForKey(NSTR("/tmp/x"), NSTR("path"));
    NSmartPtr<NError> withDetails = NError::error(NResultFileExists, details);
    // One reference is `details`, the other the error's: the dictionary is shared, not copied.
    EXPECT_EQ(details->retainCount(), 2);
    EXPECT_EQ(utf8(withDetails->humanReadableText()), "<NError: -503{\n  path: /tmp/x}\n>");
}

TEST(Exception, DescriptionJoinsWhatIsPresent)
{
    NSmartPtr<NException> plain = NException::exception(NSTR("N"), NSTR("R"), nullptr);
    EXPECT_EQ(utf8(plain->description()), "<NException NR");
    EXPECT_EQ(utf8(plain->name()), "N");
    EXPECT_EQ(utf8(plain->reason()), "R");
    plain->raise(); // has no effect

    NSmartPtr<NException> empty = NNew<NException>();
    EXPECT_EQ(utf8(empty->description()), "<NException ");
    EXPECT_EQ(empty->userInfo().get(), nullptr);

    NSmartPtr<NDictionary> info = NDictionary::dictionaryWithObjectForKey(NSTR("v"), NSTR("k"));
    NSmartPtr<NException> detailed = NException::exception(nullptr, NSTR("why"), info);
    EXPECT_EQ(utf8(detailed->description()), "<NException why{\n  k: v}\n");
}
