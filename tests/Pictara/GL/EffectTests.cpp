// Effects on the recording back end: linking once, the named uniforms and
// samplers, the OpenGL preparation of GLSL ES sources, context changes,
// define variants in the shader repository and their keys.
#include <functional>
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NGLEffect.h"
#include "NGLEffectKey.h"
#include "NGLProgram.h"
#include "NGLRecordingStateManager.h"
#include "NGLShaderRepo.h"
#include "NMutableDictionary.h"
#include "TestSupport.h"

using namespace gltest;

namespace effecttests {

// Every uniform and sampler an effect knows, at location 100 + 10 x its
// position (samplers after the uniforms), with the names given left out.
NSmartPtr<NMutableDictionary> effectUniforms(std::vector<std::string> leftOut = {})
{
    NSmartPtr<NMutableDictionary> table = NMutableDictionary::mutableDictionary();
    // Starts from the effect's own name table, so the locations follow its order: 19 uniforms take
    // 100 to 280 and the four samplers 290 to 320.
    std::vector<std::string> names(NGLEffect::kUniformNames, NGLEffect::kUniformNames + NGLEffect::kUniformCount);
    for (int unit = 0; unit < 4; ++unit)
        names.push_back("u_map_" + std::to_string(unit));
    for (size_t i = 0; i < names.size(); ++i) {
        // The position i still advances for a skipped name, so the others keep their locations.
        // Without u_mvMatrix, for example, the normal matrix stays at 140.
        if (std::find(leftOut.begin(), leftOut.end(), names[i]) != leftOut.end())
            continue;
        // The stage alternates between 0 and 1 from one name to the next.
        table->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{int32_t(100 + 10 * i), 0, int32_t(i % 2)}),
                               testsupport::str(names[i]));
    }
    return table;
}

// Effects made from names take their locations from the table given here, which lets a test choose
// what the effect will find.
NSmartPtr<NGLEffect> namesEffectOf(NDictionary* uniforms, int32_t key = 5)
{
    return NGLEffect::effectWithKeyAndCode(key, NGLEffectTypedNames::typedNames(NSTR("v"), NSTR("p"), uniforms));
}

// Uniforms are passed as null, since source code is ready without them. The defines stay null
// unless a test gives some.
NSmartPtr<NGLEffectTypedSourceCode> sourceCode(const char* vertex, const char* fragment, NDictionary* defines = nullptr)
{
    return NGLEffectTypedSourceCode::typedSourceCode(testsupport::str(vertex), testsupport::str(fragment), defines,
                                                     nullptr);
}

// An empty list gives an empty table, not null. The key and variant tests use that to tell "no
// defines" from "empty defines".
NSmartPtr<NDictionary> defineTable(std::initializer_list<std::pair<const char*, int>> pairs)
{
    NSmartPtr<NMutableDictionary> table = NMutableDictionary::mutableDictionary();
    for (const auto& [name, value] : pairs)
        table->setObjectForKey(NNumber::numberWithInt(value), testsupport::str(name));
    return table;
}

// The recorded calls of resources, without the resource's name.
std::vector<std::string> resourceOperations(NGLRecordingStateManager* recording)
{
    std::vector<std::string> calls;
    for (const std::string& call : recording->calls())
        calls.push_back(call.substr(call.find('.') + 1));
    return calls;
}

// Gives access to the texts the recording program received; null when the effect has no program of
// that class.
NGLRecordingProgram* programOf(NGLEffect* effect) { return NQueryClass<NGLRecordingProgram>(effect->program()); }

// The recording state manager stands in for a graphics interface. Tests choose the interface it
// reports with reportAPI, make an operation fail with failWith, and read what reached it from its
// list of calls. Because link, reload and the context methods depend on the reported interface, a
// test sets it just before the step it examines.
class Effects : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        recording = NGLRecording(manager->stateManager());
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    NSmartPtr<NGLRenderManager> manager;
    // A plain pointer to the manager's state manager, usable as long as the manager holds it.
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace effecttests

using namespace effecttests;

// ------------------------------------------------------------------ linking

TEST_F(Effects, LinkBuildsOnceAndReadsEveryLocation)
{
    NSmartPtr<NGLEffect> effect = namesEffectOf(effectUniforms());
    EXPECT_EQ(effect->effectKey(), 5);
    EXPECT_EQ(effect->uniform(0).location, -1) << "no locations before link";
    ASSERT_TRUE(effect->link(manager->stateManager()));
    EXPECT_TRUE(effect->link(manager->stateManager()));
    EXPECT_EQ(recording->count("createProgram"), 1) << "the second link builds nothing";
    EXPECT_EQ(recording->effectCount(), 1u);
    // Location i must be 100 + 10 x i, so an effect that stored its uniforms in another order than
    // kUniformNames would fail at the first one out of place.
    for (uint32_t i = 0; i < NGLEffect::kUniformCount; ++i)
        EXPECT_EQ(effect->uniform(i).location, int32_t(100 + 10 * i)) << NGLEffect::kUniformNames[i];
    for (uint32_t unit = 0; unit < 4; ++unit)
        EXPECT_EQ(effect->sampler(unit).location, int32_t(100 + 10 * (NGLEffect::kUniformCount + unit)));

    // Drops the last reference. The count going to 0 shows that the pool does not itself keep the
    // effect alive.
    effect = nullptr;
    EXPECT_EQ(recording->effectCount(), 0u) << "a destroyed effect leaves the pool";
}

TEST_F(Effects, EachSetterUsesItsUniformAndProgramOperation)
{
    NSmartPtr<NGLEffect> effect = namesEffectOf(effectUniforms());
    ASSERT_TRUE(effect->link(manager->stateManager()));
    // Sixteen floats are enough for the largest value passed, a 4 x 4 matrix; the smaller setters
    // read a part of it.
    const float values[16] = {};
    // The location in each expected text proves which uniform was used, and the operation proves
    // its type. Scalars are recorded with their value, arrays with the location only. The texture
    // goes to the sampler of unit 2, at 290 + 20 = 310, and a null texture is written as a
    // question mark.
    struct Case {
        std::function<bool(NGLEffect*)> set;
        std::string expected;
    } cases[] = {
        {[&](NGLEffect* e) { return e->setMVP(values); }, "setUniformMatrix4fv(100)"},
        {[&](NGLEffect* e) { return e->setMV(values); }, "setUniformMatrix4fv(110)"},
        {[&](NGLEffect* e) { return e->setM(values); }, "setUniformMatrix4fv(120)"},
        {[&](NGLEffect* e) { return e->setP(values); }, "setUniformMatrix4fv(130)"},
        {[&](NGLEffect* e) { return e->setN(values); }, "setUniformMatrix3fv(140)"},
        {[&](NGLEffect* e) { return e->setMN(values); }, "setUniformMatrix3fv(150)"},
        {[&](NGLEffect* e) { return e->setColor(values); }, "setUniform4fv(160)"},
        {[&](NGLEffect* e) { return e->setBorderColor(values); }, "setUniform4fv(170)"},
        {[&](NGLEffect* e) { return e->setBorderThickness(1.5f); }, "setUniform1f(180,1.5)"},
        {[&](NGLEffect* e) { return e->setHighlightColorTransition(0.25f); }, "setUniform1f(190,0.25)"},
        {[&](NGLEffect* e) { return e->setHighlightColor(values); }, "setUniform4fv(200)"},
        {[&](NGLEffect* e) { return e->setShiftTransition(2); }, "setUniform1f(210,2)"},
        {[&](NGLEffect* e) { return e->setShift(values); }, "setUniform4fv(220)"},
        {[&](NGLEffect* e) { return e->setAlpha(0.5f); }, "setUniform1f(230,0.5)"},
        {[&](NGLEffect* e) { return e->setPixelSize(values); }, "setUniform2fv(240)"},
        {[&](NGLEffect* e) { return e->setTime(3); }, "setUniform1f(250,3)"},
        {[&](NGLEffect* e) { return e->setIndex(4); }, "setUniform1f(260,4)"},
        {[&](NGLEffect* e) { return e->setWidth(values); }, "setUniform4fv(270)"},
        {[&](NGLEffect* e) { return e->setPolygonOffset(values); }, "setUniform4fv(280)"},
        {[&](NGLEffect* e) { return e->setTexture(nullptr, 2); }, "setTexture(310,?,2)"},
    };
    for (const Case& c : cases) {
        // Cleared for each setter, so the comparison also shows that one setter makes exactly one
        // call.
        recording->clearCalls();
        EXPECT_TRUE(c.set(effect));
        EXPECT_EQ(resourceOperations(recording), std::vector<std::string>{c.expected});
    }

    recording->clearCalls();
    // The combined setters write a matrix and then its normal matrix: 110 and 140 for this one,
    // 120 and 150 for the next.
    EXPECT_TRUE(effect->setMVNTransform(NTransform::makeIdentity()));
    EXPECT_TRUE(effect->setMNTransform(NTransform::makeIdentity()));
    EXPECT_EQ(resourceOperations(recording),
              (std::vector<std::string>{"setUniformMatrix4fv(110)", "setUniformMatrix3fv(140)",
                                        "setUniformMatrix4fv(120)", "setUniformMatrix3fv(150)"}));
}

TEST_F(Effects, AbsentUniformsAndSamplersAnswerFalseAndTouchNothing)
{
    // Leaves out both parts of the MN transform but only the matrix of the MVN transform, which
    // separates "nothing set" from "one part set" below.
    NSmartPtr<NGLEffect> effect =
        namesEffectOf(effectUniforms({"u_color", "u_mvMatrix", "u_mMatrix", "u_mnMatrix", "u_map_2"}));
    const float color[4] = {1, 0, 0, 1};
    EXPECT_FALSE(effect->setAlpha(1)) << "not linked";
    EXPECT_FALSE(effect->setTexture(nullptr, 0)) << "not linked";
    ASSERT_TRUE(effect->link(manager->stateManager()));
    // Linking has recorded calls of its own; they go first so that the list can be expected to be
    // empty.
    recording->clearCalls();
    EXPECT_FALSE(effect->setColor(color));
    EXPECT_FALSE(effect->setTexture(nullptr, 2)) << "no sampler of unit 2";
    // Unit 4 lies outside the four samplers and has to be refused without a lookup past the end.
    EXPECT_FALSE(effect->setTexture(nullptr, 4)) << "units stop at 3";
    EXPECT_FALSE(effect->setMNTransform(NTransform::makeIdentity()));
    EXPECT_TRUE(recording->calls().empty()) << testing::PrintToString(recording->calls());
    // One of the two parts is enough for true. The MN transform above lacked both of its parts and
    // answered false.
    EXPECT_TRUE(effect->setMVNTransform(NTransform::makeIdentity())) << "the normal matrix alone";
    EXPECT_EQ(resourceOperations(recording), std::vector<std::string>{"setUniformMatrix3fv(140)"});

    // Unit 1 does have a sampler, so this false comes from the program's own result being passed
    // on.
    recording->failWith("setTexture", NResultFail);
    EXPECT_FALSE(effect->setTexture(nullptr, 1)) << "the program refused";
}

TEST_F(Effects, SettersOfAnEffectWhoseProgramCouldNotBeRebuiltTouchNothing)
{
    NSmartPtr<NGLEffect> effect = namesEffectOf(effectUniforms());
    // Links first, so the effect has learned its locations. The setters below therefore fail for
    // want of a program and not for want of a uniform.
    ASSERT_TRUE(effect->link(manager->stateManager()));
    recording->reportAPI(NGLAPIMetal);
    // Under Metal the reset builds a new program from the function names, and this makes that step
    // fail.
    recording->failWith("initWithVertexAndFragmentNames", NResultFail);
    EXPECT_EQ(effect->onResetContext(), NResultFail);
    // The failed reset leaves no program at all, neither the old one nor one half built.
    EXPECT_EQ(effect->program(), nullptr);
    recording->clearCalls();
    const float matrix[16] = {};
    EXPECT_FALSE(effect->setMVP(matrix));
    EXPECT_FALSE(effect->setAlpha(1));
    EXPECT_FALSE(effect->setTexture(nullptr, 0));
    EXPECT_EQ(effect->activate(), NResultFail);
    EXPECT_TRUE(recording->calls().empty());
}

TEST_F(Effects, CodeThatIsNotReadyOrOfTheWrongKindIsAnAssertion)
{
    NGLStateManager* stateManager = manager->stateManager();
    // A death test runs its statement in a child process, so calls recorded there do not show up
    // in this process. The message is matched as a regular expression, hence the escaped
    // parentheses.
    EXPECT_DEATH(NGLEffect::effectWithKey(2)->link(stateManager),
                 "NGLEffect: effect code is not ready \\(not at all or a part is undefined\\)");
    static const unsigned char kLibrary[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    NSmartPtr<NGLEffect> library =
        NGLEffect::effectWithKeyAndCode(2,
                                        NGLEffectTypedLibraryNames::typedLibraryNames(
                                            kLibrary, sizeof kLibrary, NSTR("v"), NSTR("p"), effectUniforms()));
    // The kind check depends on the interface reported at link time: OpenGL takes no library
    // names, and Metal takes no sources. The same effect is therefore tried under both.
    recording->reportAPI(NGLAPIOpenGL);
    EXPECT_DEATH(library->link(stateManager), "NGLEffect: specified effect code is inappropriate for OpenGL");
    recording->reportAPI(NGLAPIMetal);
    EXPECT_DEATH(NGLEffect::effectWithKeyAndCode(2, sourceCode("a", "b"))->link(stateManager),
                 "NGLEffect: specified effect code is inappropriate for Metal");
    // Metal accepts this kind of code, so there is no assertion. The recording program cannot be
    // built from a library, and the link reports that by returning false.
    EXPECT_FALSE(library->link(stateManager)) << "library programs are the Metal back end's";
    // The one program counted belongs to the link just above: it was created first, and only its
    // setup failed. The links in the death tests add nothing.
    EXPECT_EQ(recording->count("createProgram"), 1);
}

// --------------------------------------------------------- GLSL preparation

TEST_F(Effects, OpenGLSourcesLoseTheirPrecisionWordsAndGainTheirDefines)
{
    // A whole precision statement becomes one space, and the space after its semicolon stays,
    // which gives the two leading spaces of the first case. A precision word elsewhere is removed
    // only with a space on both sides, so "(lowp" and ";lowp" are kept. In " lowp lowp x" the
    // first match uses up the space before the second word, so one of the two remains.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"precision mediump float; attribute lowp vec4 a_vertex;", "  attribute vec4 a_vertex;"},
        {"varying highp vec2 v; uniform mediump float u;", "varying vec2 v; uniform float u;"},
        {"precision int;precision float;x", "  x"},
        {"(lowp vec4 v);lowp x; mat2(lowp)", "(lowp vec4 v);lowp x; mat2(lowp)"},
        {" lowp lowp x", " lowp x"},
        {"", ""},
    };
    // The preparation belongs to OpenGL, so the interface has to be reported before the effects
    // are linked.
    recording->reportAPI(NGLAPIOpenGL);
    for (const Case& c : cases) {
        NSmartPtr<NGLEffect> effect = NGLEffect::effectWithKeyAndCode(7, sourceCode(c.source, "void main() {}"));
        ASSERT_TRUE(effect->link(manager->stateManager()));
        EXPECT_EQ(programOf(effect)->vertexText(), c.expected) << c.source;
        // A source without precision words comes through unchanged.
        EXPECT_EQ(programOf(effect)->fragmentText(), "void main() {}");
    }

    // The precision statement goes and the defines come in front, in both sources. The two spaces
    // after the define line are those left by the removed statement.
    NSmartPtr<NGLEffect> defined = NGLEffect::effectWithKeyAndCode(
        7, sourceCode("precision highp float; void main() {}", "void main() {}", defineTable({{"A", 1}})));
    ASSERT_TRUE(defined->link(manager->stateManager()));
    EXPECT_EQ(programOf(defined)->vertexText(), "#define A 1\n  void main() {}");
    EXPECT_EQ(programOf(defined)->fragmentText(), "#define A 1\nvoid main() {}");
}

TEST(EffectCode, ProcessCodePutsTheDefinesInFrontOrAnswersTheSourceItself)
{
    NSmartPtr<NString> source = NSTR("void main() {}");
    // Compares the objects: without defines no new string is made.
    EXPECT_EQ(sourceCode("a", "b")->processCode(source).get(), source.get()) << "no defines: the same object";
    EXPECT_EQ(testsupport::utf8(sourceCode("a", "b", defineTable({{"A", 1}}))->processCode(source)),
              "#define A 1\nvoid main() {}");
    // An empty table is only required to give the same text; whether it is the same object is left
    // open.
    EXPECT_EQ(testsupport::utf8(sourceCode("a", "b", defineTable({}))->processCode(source)), "void main() {}");
    // Several defines come in the order of their text, whatever order the
    // table was filled in (its own order changes from run to run).
    const char* const expected = "#define BLUR 3\n#define MASK 1\n#define ZOOM 2\nvoid main() {}";
    // The same three defines are filled in two different orders, and both must give one text.
    // Otherwise equal defines could lead to different sources for the same shader.
    EXPECT_EQ(testsupport::utf8(
                  sourceCode("a", "b", defineTable({{"ZOOM", 2}, {"MASK", 1}, {"BLUR", 3}}))->processCode(source)),
              expected);
    EXPECT_EQ(testsupport::utf8(
                  sourceCode("a", "b", defineTable({{"BLUR", 3}, {"ZOOM", 2}, {"MASK", 1}}))->processCode(source)),
              expected);
}

// ---------------------------------------------------------- context changes

TEST_F(Effects, ContextChangesFollowTheInterface)
{
    NSmartPtr<NGLEffect> effect =
        NGLEffect::effectWithKeyAndCode(3, sourceCode("lowp", "uniform lowp float u_alpha;", defineTable({{"B", 2}})));
    // Before the first link there is no program to reload, lose or reset, so all three calls fail
    // instead of creating one.
    EXPECT_EQ(effect->reload(), NResultFail) << "no program";
    EXPECT_EQ(effect->onLostContext(), NResultFail);
    EXPECT_EQ(effect->onResetContext(), NResultFail);
    // Linked while the recording interface is still reported. The OpenGL form of the sources is
    // made only by the reload further down.
    ASSERT_TRUE(effect->link(manager->stateManager()));

    recording->reportAPI(NGLAPIOpenGL);
    recording->clearCalls();
    EXPECT_EQ(effect->reload(), NResultOK);
    // Reload prepares the sources again from the effect's code: "lowp" goes, and the define line
    // comes in front.
    EXPECT_EQ(programOf(effect)->fragmentText(), "#define B 2\nuniform float u_alpha;");
    EXPECT_EQ(effect->onLostContext(), NResultOK);
    // Kept only to compare addresses after the reset; the object behind it is not used again.
    NGLProgram* lost = effect->program();
    EXPECT_EQ(effect->onResetContext(), NResultOK);
    EXPECT_NE(effect->program(), lost) << "a new program";
    // The order shows who does what: reload keeps its program, losing the context cleans it up,
    // and the reset creates a new one and builds it from the sources.
    EXPECT_EQ(resourceOperations(recording),
              (std::vector<std::string>{"reload", "cleanup", "createProgram", "initWithVertexAndFragmentCode"}));

    // The two DirectX interfaces pass both context events on to the existing program and cannot
    // reload. RealityKit agrees to all three without a call to the program, and the value 5, which
    // is none of the named interfaces, fails all three without a call.
    struct Case {
        NGLAPI api;
        NResult lost, reset, reload;
        std::vector<std::string> calls;
    } cases[] = {
        {NGLAPIDirectX9, NResultOK, NResultOK, NResultFail, {"onLostContext", "onResetContext"}},
        {NGLAPIDirectX11, NResultOK, NResultOK, NResultFail, {"onLostContext", "onResetContext"}},
        {NGLAPIRealityKit, NResultOK, NResultOK, NResultOK, {}},
        {5, NResultFail, NResultFail, NResultFail, {}},
    };
    for (const Case& c : cases) {
        recording->reportAPI(c.api);
        recording->clearCalls();
        // Lost, reset, reload is the order in which the expected calls are listed, so these three
        // lines must stay in sequence.
        EXPECT_EQ(effect->onLostContext(), c.lost) << c.api;
        EXPECT_EQ(effect->onResetContext(), c.reset) << c.api;
        EXPECT_EQ(effect->reload(), c.reload) << c.api;
        EXPECT_EQ(resourceOperations(recording), c.calls) << c.api;
    }
}

// ------------------------------------------------------ variants and keys

TEST_F(Effects, VariantsAreMadeOnceFromTheRegisteredEffect)
{
    NGLShaderRepo* repository = manager->shaderRepo();
    repository->addEffect(NGLEffect::effectWithKeyAndCode(9, sourceCode("v", "f", defineTable({{"A", 1}, {"B", 2}}))));
    // Counts are compared with this value and not with a fixed number, so effects the repository
    // already holds do not matter.
    const uint64_t stored = repository->effectCount();
    // Four requests that give nothing: an integer that is not registered, no defines, empty
    // defines, and no key at all. A variant needs both a registered effect and at least one
    // define.
    EXPECT_EQ(repository->effectForKey(NGLEffectKey::effectKey(10, defineTable({{"A", 1}}))), nullptr);
    EXPECT_EQ(repository->effectForKey(NGLEffectKey::effectKey(9, nullptr)), nullptr);
    EXPECT_EQ(repository->effectForKey(NGLEffectKey::effectKey(9, defineTable({}))), nullptr);
    // The cast selects the overload that takes a key object, as another one takes the integer.
    EXPECT_EQ(repository->effectForKey(static_cast<NGLEffectKey*>(nullptr)), nullptr);
    EXPECT_EQ(repository->effectCount(), stored) << "failed requests store nothing";

    // The key's defines are laid over those of effect 9: A stays 1, B changes from 2 to 3, and C
    // is added with 4.
    NSmartPtr<NGLEffect> variant =
        repository->effectForKey(NGLEffectKey::effectKey(9, defineTable({{"B", 3}, {"C", 4}})));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->effectKey(), 9);
    // A variant comes back with its code but without a program, so the caller has to link it
    // before using it.
    EXPECT_EQ(variant->program(), nullptr) << "linked by its user";
    EXPECT_NE(variant.get(), repository->effectForKey(9).get());
    auto* code = NQueryClass<NGLEffectTypedSourceCode>(variant->code());
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->defines()->isEqual(defineTable({{"A", 1}, {"B", 3}, {"C", 4}})));
    auto* base = NQueryClass<NGLEffectTypedSourceCode>(repository->effectForKey(9)->code());
    // The merge must work on a table of its own. Writing into the registered one would change each
    // variant made later.
    EXPECT_TRUE(base->defines()->isEqual(defineTable({{"A", 1}, {"B", 2}}))) << "the registered code is unchanged";

    // The same defines are given in another order in a new key object, so the cached variant is
    // found by equality and not by address.
    EXPECT_EQ(repository->effectForKey(NGLEffectKey::effectKey(9, defineTable({{"C", 4}, {"B", 3}}))).get(),
              variant.get())
        << "an equal key finds the cached variant";
    // Two successful requests with equal keys store one effect between them.
    EXPECT_EQ(repository->effectCount(), stored + 1);

    static const unsigned char kLibrary[8] = {};
    repository->addEffect(NGLEffect::effectWithKeyAndCode(
        11, NGLEffectTypedLibraryNames::typedLibraryNames(kLibrary, 8, NSTR("v"), NSTR("p"), effectUniforms())));
    // Effects made from library names can have variants too, but the variant's code is the plain
    // names, the same change of class that copying library names brings.
    NSmartPtr<NGLEffect> names = repository->effectForKey(NGLEffectKey::effectKey(11, defineTable({{"A", 1}})));
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names->code()->className(), NGLEffectTypedNames_className) << "the names without the library";
}

TEST(EffectKeys, EqualityIsSymmetricAndEqualKeysHashAlike)
{
    // A null table, the "no defines" of the cases below, as opposed to the empty table from
    // defineTable({}).
    NSmartPtr<NDictionary> none;
    // Missing and empty defines count as equal, although they are different inputs. Any real
    // define, a different value for it, or a different integer makes the keys unequal.
    struct Case {
        NSmartPtr<NGLEffectKey> a, b;
        bool equal;
        const char* what;
    } cases[] = {
        {NGLEffectKey::effectKey(3, none), NGLEffectKey::effectKey(3, none), true, "both without defines"},
        {NGLEffectKey::effectKey(3, none), NGLEffectKey::effectKey(3, defineTable({})), true, "missing and empty"},
        {NGLEffectKey::effectKey(3, defineTable({})), NGLEffectKey::effectKey(3, defineTable({})), true, "both empty"},
        {NGLEffectKey::effectKey(3, defineTable({{"A", 1}})), NGLEffectKey::effectKey(3, defineTable({{"A", 1}})), true,
         "equal defines"},
        {NGLEffectKey::effectKey(3, defineTable({{"A", 1}})), NGLEffectKey::effectKey(3, defineTable({{"A", 2}})),
         false, "other values"},
        {NGLEffectKey::effectKey(3, defineTable({{"A", 1}})), NGLEffectKey::effectKey(3, none), false,
         "defines and none"},
        {NGLEffectKey::effectKey(3, defineTable({{"A", 1}})), NGLEffectKey::effectKey(3, defineTable({})), false,
         "defines and empty"},
        {NGLEffectKey::effectKey(3, none), NGLEffectKey::effectKey(4, none), false, "other integers"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b), c.equal) << c.what;
        // Asked from both sides, because a key without defines compared with one that has some
        // could take another path than the reverse.
        EXPECT_EQ(c.b->isEqual(c.a), c.equal) << c.what << ", the other way";
        // Equal keys must hash alike, or a lookup by hash would miss a cached variant. Unequal
        // keys may share a hash, so nothing is required of them.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.what;
        }
    }
    NSmartPtr<NDictionary> a = defineTable({{"A", 1}});
    // Without defines the hash is the integer itself. A key with an empty table has to give the
    // same value, because the two are equal.
    EXPECT_EQ(NGLEffectKey::effectKey(3, none)->hash(), 3u);
    // With defines the integer is multiplied by 31 first: 3 x 31 = 93, then the hash of the table
    // and 22103 are added. The table is a separate object from the one the key was given only if
    // the key copies it, and the sum holds either way.
    EXPECT_EQ(NGLEffectKey::effectKey(3, a)->hash(), 3u * 31 + a->hash() + 22103);
    // An object of another class is unequal even when it carries the same number.
    EXPECT_FALSE(NGLEffectKey::effectKey(3, none)->isEqual(NNumber::numberWithInt(3)));
}
