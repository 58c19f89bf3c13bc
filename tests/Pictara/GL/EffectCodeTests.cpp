// Effect code descriptions: readiness, copies and the uniform table.
#include <gtest/gtest.h>

#include "NGLEffectCode.h"

namespace {

NSmartPtr<NString> text(const char* value) { return NString::stringWithUTF8String(value); }

// The three fields are location 64, reserved 0 and stage 1. They all differ, so the lookup test
// would notice two of them being swapped.
NSmartPtr<NDictionary> uniformTable()
{
    NGLUniform mvp{64, 0, 1};
    return NDictionary::dictionaryWithObjectForKey(NGLUniformValue::uniformValue(mvp), text("u_mvpMatrix"));
}

// Static storage matters here: the library names keep this pointer instead of copying the bytes.
const unsigned char kLibrary[8] = {'M', 'T', 'L', 'B', 1, 0, 0, 0};

} // namespace

TEST(EffectCode, ReadinessNeedsEveryPart)
{
    NSmartPtr<NString> vertex = text("vertexMain");
    NSmartPtr<NString> pixel = text("pixelMain");
    NSmartPtr<NDictionary> uniforms = uniformTable();
    // Names need both functions and the uniforms, and library names also need a pointer and more
    // than 4 bytes: 5 pass where 4 fail with all else equal. Source code needs only its two texts,
    // as its uniforms are null here and it is still ready.
    struct Case {
        NSmartPtr<NGLEffectCode> code;
        bool ready;
        const char* what;
    } cases[] = {
        {NGLEffectTypedNames::typedNames(vertex, pixel, uniforms), true, "names and uniforms"},
        {NGLEffectTypedNames::typedNames(vertex, pixel, nullptr), false, "names without uniforms"},
        {NGLEffectTypedNames::typedNames(vertex, nullptr, uniforms), false, "no pixel function"},
        {NGLEffectTypedLibraryNames::typedLibraryNames(kLibrary, 5, vertex, pixel, uniforms), true, "5 bytes"},
        {NGLEffectTypedLibraryNames::typedLibraryNames(kLibrary, 4, vertex, pixel, uniforms), false, "4 bytes"},
        {NGLEffectTypedLibraryNames::typedLibraryNames(nullptr, 8, vertex, pixel, uniforms), false, "no bytes"},
        {NGLEffectTypedLibraryNames::typedLibraryNames(kLibrary, 8, vertex, pixel, nullptr), false, "no uniforms"},
        {NGLEffectTypedSourceCode::typedSourceCode(vertex, pixel), true, "two sources"},
        {NGLEffectTypedSourceCode::typedSourceCode(vertex, nullptr), false, "one source"},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.code->isReady(), c.ready) << c.what;
    EXPECT_TRUE(cases[0].code->makeCompatible(nullptr)) << "the base changes nothing";
}

TEST(EffectCode, CopiesShareTheMembersAndLibraryNamesLoseTheirBytes)
{
    NSmartPtr<NString> vertex = text("vertexMain");
    NSmartPtr<NString> pixel = text("pixelMain");
    NSmartPtr<NDictionary> uniforms = uniformTable();

    NSmartPtr<NGLEffectTypedLibraryNames> library =
        NGLEffectTypedLibraryNames::typedLibraryNames(kLibrary, sizeof kLibrary, vertex, pixel, uniforms);
    // Compares addresses, so whoever passes the bytes has to keep them alive as long as the code
    // object uses them.
    EXPECT_EQ(library->library(), kLibrary) << "the bytes are not copied";
    // Copying library names gives plain typed names, an object of another class, so the copy no
    // longer depends on the caller's bytes.
    NSmartPtr<NObject> copied = library->copy();
    EXPECT_EQ(copied->className(), NGLEffectTypedNames_className);
    NGLEffectTypedNames* names = NQueryClass<NGLEffectTypedNames>(copied);
    ASSERT_NE(names, nullptr);
    // Pointer equality again: the copy refers to the same strings and the same table instead of
    // duplicating them.
    EXPECT_EQ(names->vertexFunction(), vertex.get());
    EXPECT_EQ(names->pixelFunction(), pixel.get());
    EXPECT_EQ(names->uniforms(), uniforms.get());
    // Ready without any bytes, because plain names ask only for the functions and the uniforms.
    EXPECT_TRUE(names->isReady());
    // The class query also answers for a base class, here and for the string based code below.
    EXPECT_NE(NQueryClass<NGLEffectCode>(copied), nullptr);

    NSmartPtr<NGLEffectTypedSourceCode> plain = NGLEffectTypedSourceCode::typedSourceCode(vertex, pixel);
    EXPECT_EQ(plain->defines(), nullptr);
    EXPECT_EQ(plain->uniforms(), nullptr);
    NSmartPtr<NObject> plainCopy = plain->copy();
    NGLEffectTypedSourceCode* source = NQueryClass<NGLEffectTypedSourceCode>(plainCopy);
    ASSERT_NE(source, nullptr);
    // The copy is an object of its own even though its members are shared.
    EXPECT_NE(source, plain.get());
    EXPECT_EQ(source->vertexSource(), vertex.get());
    EXPECT_EQ(source->fragmentSource(), pixel.get());
    EXPECT_EQ(source->defines(), nullptr) << "the copy keeps them null";
    EXPECT_EQ(source->uniforms(), nullptr);
    EXPECT_NE(NQueryClass<NGLEffectStringBasedCode>(plainCopy), nullptr);
}

TEST(EffectCode, AMissingUniformIsAbsent)
{
    NSmartPtr<NGLEffectTypedNames> code = NGLEffectTypedNames::typedNames(text("v"), text("p"), uniformTable());
    NGLUniform found = code->uniformNamed(text("u_mvpMatrix"));
    EXPECT_EQ(found.location, 64);
    EXPECT_EQ(found.reserved, 0);
    EXPECT_EQ(found.stage, 1);
    // Three ways to miss: a name the table lacks, a null name, and code without a table. They all
    // give the same answer, so a caller needs no check of its own before asking.
    for (NGLUniform missing :
         {code->uniformNamed(text("u_alpha")), code->uniformNamed(nullptr),
          NGLEffectTypedNames::typedNames(text("v"), text("p"), nullptr)->uniformNamed(text("u_mvpMatrix"))}) {
        // Absence is told by location -1, since the zeros in the other two fields also occur in
        // uniforms that exist.
        EXPECT_EQ(missing.location, -1);
        EXPECT_EQ(missing.reserved, 0);
        EXPECT_EQ(missing.stage, 0);
        EXPECT_FALSE(missing.exists());
    }
    NSmartPtr<NGLUniformValue> boxed = NGLUniformValue::uniformValue(NGLUniform{7, 0, 0});
    EXPECT_EQ(boxed->className(), NGLUniformValue_className);
    // EXPECT_EQ on C strings compares pointers, so this line adds the check of the letters
    // themselves.
    EXPECT_STREQ(boxed->className(), "NGLUniformValue");
}
