// The chart's two shader creators: which keys they register, with which
// code, and what their GLSL ES texts and Metal rows hold.
#include <map>

#include "GrafonTestSupport.h"
#include "NClassFactory.h"
#include "NGLMetalShaderCreatorGenerated.h"

using namespace grafontest;
using testsupport::str;
using testsupport::utf8;

namespace registrationtests {

const NGLAPI kInterfaces[] = {NGLAPIOpenGL, NGLAPIMetal};

std::string apiName(NGLAPI api) { return api == NGLAPIMetal ? "Metal" : "OpenGL"; }

// Stand-ins for the engine's effects, which share the repository.
void addEngineEffects(NGLShaderRepo* repository, std::map<int32_t, NGLEffect*>& added)
{
    // Keys 2 to 7 lie below kFirstKey, so the creators have no business with them. These six
    // effects are the 6u in the counts of the test below, and key 8 stays free between the two
    // ranges.
    for (int32_t key = 2; key <= 7; ++key) {
        NSmartPtr<NGLEffect> effect = NGLEffect::effectWithCode(nullptr, key);
        repository->registerEffect(effect, key);
        // Only the address is kept, for a comparison of identity later; the map holds no reference
        // to the effect.
        added[key] = effect.get();
    }
}

// Each interface gets its own repository, so neither creator's effects can hide a key that the
// other one misses.
TEST(ChartShaderCreators, RegisterKeys9To60OnceAndLeaveTheEngineKeys)
{
    for (NGLAPI api : kInterfaces) {
        SCOPED_TRACE(apiName(api));
        NSmartPtr<NGLShaderRepo> repository = NNew<NGLShaderRepo>();
        std::map<int32_t, NGLEffect*> engine;
        addEngineEffects(repository, engine);
        // The creator is made by class name and then queried for the NGLShaderCreator interface,
        // so the test also fails if the class is not known to the factory under that name.
        NSmartPtr<NObject> made = NClassFactory::classFactory()->instanceByName(
            true, api == NGLAPIMetal ? GrafonMetalShaderCreator_className : GrafonOpenGLShaderCreator_className, 0);
        NGLShaderCreator* creator = NQueryClass<NGLShaderCreator>(made.get());
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(creator->api(), api);

        creator->createShaders(repository);
        // Keys 9 to 60 are 60 - 9 + 1 = 52 effects, next to the six engine effects.
        EXPECT_EQ(repository->effectCount(), 52u + 6u);
        std::map<int32_t, NGLEffect*> first;
        // The range runs past both ends of the chart's keys, so that a stray registration at 0, 1,
        // 8 or 61 to 70 shows up in the last branch.
        for (int32_t key = 0; key <= 70; ++key) {
            NSmartPtr<NGLEffect> effect = repository->effectForKey(key);
            if (key >= kFirstKey && key <= kLastKey) {
                // An assertion rather than an expectation, because the next lines dereference the
                // effect and its code.
                ASSERT_TRUE(effect) << key;
                EXPECT_EQ(effect->effectKey(), key);
                ASSERT_NE(effect->code(), nullptr) << key;
                EXPECT_TRUE(effect->code()->isReady()) << key;
                first[key] = effect.get();
            } else if (engine.count(key)) {
                EXPECT_EQ(effect.get(), engine[key]) << "engine key " << key << " was touched";
            } else {
                EXPECT_FALSE(effect) << key;
            }
        }

        // Again: the same 52 keys, each with a new effect.
        creator->createShaders(repository);
        // The total must stay at 58: a second registration under a key replaces the entry instead
        // of adding one.
        EXPECT_EQ(repository->effectCount(), 52u + 6u);
        for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
            NSmartPtr<NGLEffect> effect = repository->effectForKey(key);
            ASSERT_TRUE(effect);
            EXPECT_NE(effect.get(), first[key]) << key;
        }
    }
}

TEST(ChartShaderCreators, OpenGLUsesTheAdaptingCodeExactlyForTheBorderEffectsAndTheAntiAliasingPass)
{
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIOpenGL);
    for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
        // The smart pointer answered by effectForKey ends with this statement. The raw code
        // pointer relies on the repository, declared outside the loop, still holding the effect.
        NGLEffectCode* code = repository->effectForKey(key)->code();
        auto* adapting = NQueryClass<GrafonEffectCode>(code);
        // Comparing two booleans checks both directions: keys 28, 42, 44, 48, 49 and 50 must have
        // the class, and no other key may have it.
        EXPECT_EQ(adapting != nullptr, usesEffectCode(key)) << key;
        if (adapting) {
            EXPECT_EQ(adapting->key(), key);
            // The adapting code has to answer to these two class names as well, since sourceCode()
            // and similar lookups find a code by querying for its class.
            EXPECT_NE(adapting->queryClass(NGLEffectTypedSourceCode_className), nullptr);
            EXPECT_NE(adapting->queryClass(NGLEffectStringBasedCode_className), nullptr);
            // A copy is a plain typed source code of the same texts.
            NSmartPtr<NObject> copy = adapting->copy();
            EXPECT_EQ(NQueryClass<GrafonEffectCode>(copy.get()), nullptr);
            auto* plain = NQueryClass<NGLEffectTypedSourceCode>(copy.get());
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(plain->vertexSource(), adapting->vertexSource());
            EXPECT_EQ(plain->fragmentSource(), adapting->fragmentSource());
        } else {
            EXPECT_NE(NQueryClass<NGLEffectTypedSourceCode>(code), nullptr) << key;
        }
    }
}

TEST(ChartShaderCreators, GLSLTextsAreOneLineWithTheirPrecisionAndDirectives)
{
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIOpenGL);
    const std::string high = "precision highp float;precision lowp int;";
    const std::string derivatives = "#extension GL_OES_standard_derivatives : enable\n";
    for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
        SCOPED_TRACE(key);
        NGLEffectTypedSourceCode* code = sourceCode(repository, key);
        ASSERT_NE(code, nullptr);
        std::string vertex = utf8(code->vertexSource());
        std::string fragment = utf8(code->fragmentSource());
        // A vertex text may hold no line break at all, while a fragment text may have them inside
        // its leading directives.
        EXPECT_EQ(vertex.find('\n'), std::string::npos);
        // rfind with position 0 can match only at the very start, so a result of 0 means "starts
        // with" and the rest of the text is not searched.
        EXPECT_EQ(vertex.rfind(key == 50 ? "precision mediump float;precision lowp int;" : high, 0), 0u);

        // High precision is the default and the cases below replace it. Their keys do not overlap,
        // so the order of the ifs does not matter.
        std::string fragmentStart = high;
        if (key == 9)
            fragmentStart = "precision mediump float;precision lowp int;";
        // The extension directive goes before the precision statements because GLSL ES wants it
        // ahead of any non-preprocessor code.
        if (isBorderKey(key))
            fragmentStart = derivatives + high;
        // Preprocessor lines end at a line break, so each define needs its own; this start
        // therefore holds two of them.
        if (key == 50)
            fragmentStart = "#define FXAA_REDUCE_MIN 0.0078125\n#define FXAA_SPAN_MAX 8.0\n"
                            "precision mediump float;precision mediump int;";
        EXPECT_EQ(fragment.rfind(fragmentStart, 0), 0u) << fragment.substr(0, 120);
        // The search begins behind the expected start. For key 28 it passes over the break after
        // "enable" and fails on any later one.
        EXPECT_EQ(fragment.find('\n', fragmentStart.size()), std::string::npos);
        // The derivative is taken exactly once in a border effect and nowhere else, which matches
        // the extension being enabled for just those keys.
        EXPECT_EQ(occurrences(fragment, "fwidth(v_vBC)"), isBorderKey(key) ? 1u : 0u);
    }
}

// Accessors that answer one text, and the effects that use each.
TEST(ChartShaderCreators, SharedFragmentAccessorsAnswerOneText)
{
    using C = GrafonOpenGLShaderCreator;
    // Every inner list names accessors whose texts must be equal. An edit to one text of a group
    // has to be made for the whole group, or the accessor has to leave it.
    const std::vector<std::vector<const char*>> groups = {
        {C::standardESSLFCode(), C::mapBorderESSLFCode()},
        {C::pieSeries2DESSLFCode(), C::pieSeriesHighlight2DESSLFCode()},
        {C::surfaceESSLFCode(), C::surfaceLiteESSLFCode()},
        {C::surfaceScaleESSLFCode(), C::surfaceLiteScaleESSLFCode()},
        {C::column2DESSLFCode(), C::columnHighlight2DESSLFCode()},
        {C::column3DESSLFCode(), C::columnHighlight3DESSLFCode()},
        {C::screenSpaceDashedLineESSLFCode(), C::screenSpaceDashedGridESSLFCode(),
         C::screenSpaceDashedCrosshairESSLFCode()},
        {C::sceneSpaceDashedLineESSLFCode(), C::sceneSpaceDashedGridESSLFCode(),
         C::sceneSpaceDashedCrosshairESSLFCode(), C::dashedLineStripESSLFCode()},
    };
    // Each text is compared with the first of its group by content, so the accessors may answer
    // different pointers.
    for (const auto& group : groups)
        for (const char* text : group)
            EXPECT_STREQ(text, group.front());

    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIOpenGL);
    // This ties accessors to the keys that use them. Keys 24 and 60 expect texts from the first
    // group above, and 34 and 36 from the third, so within each pair the registered fragments are
    // equal too.
    std::map<int32_t, const char*> fragments = {{9, C::texturingAlphaTestESSLFCode()},
                                                {24, C::standardESSLFCode()},
                                                {34, C::surfaceESSLFCode()},
                                                {36, C::surfaceLiteESSLFCode()},
                                                {53, C::screenSpaceDashedLineESSLFCode()},
                                                {59, C::dashedLineStripESSLFCode()},
                                                {60, C::mapBorderESSLFCode()}};
    for (const auto& [key, text] : fragments)
        EXPECT_EQ(utf8(sourceCode(repository, key)->fragmentSource()), text) << key;
    EXPECT_EQ(utf8(sourceCode(repository, 12)->vertexSource()), C::pieSeries3DESSLVCode());
    NSmartPtr<NGLEffect> made = C::sankeyEdgeEffect();
    EXPECT_EQ(made->effectKey(), 27);
}

// Where the Metal registration deliberately differs from the GLSL texts.
TEST(ChartShaderCreators, MetalTwinsDifferWhereTheyShould)
{
    NSmartPtr<NGLShaderRepo> metal = chartRepository(NGLAPIMetal);
    NSmartPtr<NGLShaderRepo> gl = chartRepository(NGLAPIOpenGL);
    // On Metal both surface effects take the standard pixel function, whereas the GLSL fragment of
    // key 34 must differ from the standard text, as checked below.
    for (int32_t key : {34, 36})
        EXPECT_EQ(utf8(libraryCode(metal, key)->pixelFunction()), "standart_pixel") << key;
    EXPECT_EQ(utf8(libraryCode(metal, 35)->pixelFunction()), "surface_scale_pixel");
    EXPECT_NE(utf8(sourceCode(gl, 34)->fragmentSource()), GrafonOpenGLShaderCreator::standardESSLFCode());

    // The Metal table has a place for u_index in effect 27, though the GLSL vertex text of the
    // same key never mentions that name.
    NGLUniform index = metalUniform(metal, 27, "u_index");
    EXPECT_EQ(index.location, 116);
    EXPECT_EQ(index.stage, 0);
    EXPECT_EQ(utf8(sourceCode(gl, 27)->vertexSource()).find("u_index"), std::string::npos);

    std::string crosshair = utf8(sourceCode(gl, 58)->vertexSource());
    EXPECT_NE(crosshair.find("attribute vec3 a_borderDiffuse_1;"), std::string::npos);
    EXPECT_EQ(crosshair.find("a_borderDiffuse_0"), std::string::npos);
    for (int32_t key : {13, 18})
        EXPECT_NE(utf8(sourceCode(gl, key)->vertexSource()).find("attribute vec3 a_normal;"), std::string::npos);

    for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
        NGLEffectTypedLibraryNames* code = libraryCode(metal, key);
        ASSERT_NE(code, nullptr) << key;
        // The pointers are compared, not the bytes: all 52 effects refer to the one embedded
        // library array instead of carrying copies.
        EXPECT_EQ(code->library(), static_cast<const void*>(__metallibchart_metallib));
        EXPECT_EQ(code->libraryLength(), __metallibchart_metallib_len);
    }
}

} // namespace registrationtests
