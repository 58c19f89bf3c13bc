// The GLSL ES texts against the reference compiler, and their adaptation
// to contexts without fragment derivatives.
#include <map>

#include "GrafonTestSupport.h"
#include "NGLRecordingStateManager.h"

using namespace grafontest;
using testsupport::utf8;

namespace glsltests {

struct Text {
    std::string name; // file name: the stage is its extension
    std::string source;
};

// Compiles every text with glslangValidator as GLSL ES 1.00, the texts as
// they are (precision statements and all); the texts of each pair of
// `links` (indices into texts) are compiled and linked as one program.
// Answers the compiler's report on failure, else "".
std::string compileAsEssl100(const std::vector<Text>& texts, const std::vector<std::pair<size_t, size_t>>& links)
{
    testsupport::TemporaryDirectory directory;
    std::vector<bool> linked(texts.size(), false);
    for (const auto& [vertex, fragment] : links)
        linked[vertex] = linked[fragment] = true;
    std::string files;
    for (size_t i = 0; i < texts.size(); ++i) {
        testsupport::writeFile(directory.file(texts[i].name), "#version 100\n" + texts[i].source);
        if (!linked[i])
            files += " " + directory.file(texts[i].name);
    }
    std::string output;
    if (!files.empty() && runCommand(std::string(GRAFON_GLSLANG) + files, output) != 0)
        return output;
    // A compiler run for each program, a few at a time.
    std::string pairs;
    for (const auto& [vertex, fragment] : links)
        pairs += directory.file(texts[vertex].name) + " " + directory.file(texts[fragment].name) + "\n";
    testsupport::writeFile(directory.file("programs"), pairs);
    std::string command = "xargs -P 4 -n 2 " + std::string(GRAFON_GLSLANG) + " -l < " + directory.file("programs");
    if (!links.empty() && runCommand(command, output) != 0)
        return output;
    return "";
}

// The texts of the repository's effects of the keys, vertex and fragment
// of each.
std::vector<Text> effectTexts(NGLShaderRepo* repository, const std::vector<int32_t>& keys,
                              std::vector<std::pair<size_t, size_t>>& links)
{
    std::vector<Text> texts;
    for (int32_t key : keys) {
        NGLEffectTypedSourceCode* code = sourceCode(repository, key);
        texts.push_back({"effect" + std::to_string(key) + ".vert", utf8(code->vertexSource())});
        texts.push_back({"effect" + std::to_string(key) + ".frag", utf8(code->fragmentSource())});
        links.emplace_back(texts.size() - 2, texts.size() - 1);
    }
    return texts;
}

// A state manager that offers fragment derivatives or not.
class DerivativesStateManager : public NGLRecordingStateManager {
public:
    bool derivatives = false;
    bool isExtensionSupported(NGLExtension extension) override
    {
        return extension == NGLExtensionShaderDerivatives && derivatives;
    }
};

TEST(ChartGlslTexts, EveryTextCompilesAsGlslEs100AndEachPairLinks)
{
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIOpenGL);
    std::vector<std::pair<size_t, size_t>> links;
    std::vector<int32_t> keys;
    for (int32_t key = kFirstKey; key <= kLastKey; ++key)
        keys.push_back(key);
    std::vector<Text> texts = effectTexts(repository, keys, links);
    // The accessors no effect of the repository reaches, and the copy pass.
#define GRAFON_TEXT(accessor) texts.push_back({#accessor ".frag", GrafonOpenGLShaderCreator::accessor()});
    GRAFON_CHART_FRAGMENT_ACCESSORS(GRAFON_TEXT)
#undef GRAFON_TEXT
    texts.push_back({"copy.vert", GrafonOpenGLShaderCreator::fxaaCopyESSLVCode()});
    texts.push_back({"copy.frag", GrafonOpenGLShaderCreator::fxaaCopyESSLFCode()});
    links.emplace_back(texts.size() - 2, texts.size() - 1);
    EXPECT_EQ(texts.size(), 52u * 2 + 25 + 2);
    EXPECT_EQ(compileAsEssl100(texts, links), "");
}

// The compiler is the judge: a text it refuses, and a pair whose varyings
// disagree, are reported.
TEST(ChartGlslTexts, TheCompilerCheckCatchesABrokenTextAndAMismatchedPair)
{
    std::vector<Text> broken = {{"broken.frag", "precision highp float;void main(){gl_FragColor=vec4(fwidth(1.0));}"}};
    EXPECT_NE(compileAsEssl100(broken, {}), "");
    std::vector<Text> pair = {
        {"pair.vert", "attribute vec4 a;varying vec3 v_color;void main(){v_color=a.xyz;gl_Position=a;}"},
        {"pair.frag", "precision highp float;varying vec4 v_color;void main(){gl_FragColor=v_color;}"}};
    EXPECT_NE(compileAsEssl100(pair, {{0, 1}}), "");
}

TEST(ChartGlslTexts, WithoutDerivativesBordersGoAndTheAntiAliasingPassCopies)
{
    for (bool derivatives : {true, false}) {
        SCOPED_TRACE(derivatives ? "with derivatives" : "without derivatives");
        NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIOpenGL);
        NSmartPtr<DerivativesStateManager> stateManager = NNew<DerivativesStateManager>();
        stateManager->derivatives = derivatives;
        for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
            SCOPED_TRACE(key);
            NGLEffectTypedSourceCode* code = sourceCode(repository, key);
            const std::string vertex = utf8(code->vertexSource());
            const std::string fragment = utf8(code->fragmentSource());
            for (int round = 0; round < 2; ++round) {
                EXPECT_TRUE(code->makeCompatible(stateManager));
                std::string expectedVertex = vertex;
                std::string expectedFragment = fragment;
                if (!derivatives && key == 50) {
                    expectedVertex = GrafonOpenGLShaderCreator::fxaaCopyESSLVCode();
                    expectedFragment = GrafonOpenGLShaderCreator::fxaaCopyESSLFCode();
                } else if (!derivatives && isBorderKey(key)) {
                    size_t at = expectedFragment.find("fwidth(v_vBC)");
                    ASSERT_NE(at, std::string::npos);
                    expectedFragment.replace(at, 13, "vec3(0.0)");
                }
                EXPECT_EQ(utf8(code->vertexSource()), expectedVertex);
                EXPECT_EQ(utf8(code->fragmentSource()), expectedFragment);
            }
        }
        if (!derivatives) {
            std::vector<std::pair<size_t, size_t>> links;
            EXPECT_EQ(compileAsEssl100(effectTexts(repository, {28, 42, 44, 48, 49, 50}, links), links), "");
        }
    }
}

// The effect adapts its code before it builds the program.
TEST(ChartGlslTexts, LinkingOnAContextWithoutDerivativesAdaptsTheCode)
{
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIOpenGL);
    NSmartPtr<DerivativesStateManager> stateManager = NNew<DerivativesStateManager>();
    stateManager->reportAPI(NGLAPIOpenGL);
    NSmartPtr<NGLEffect> effect = repository->effectForKey(42);
    ASSERT_TRUE(effect->link(stateManager));
    std::string fragment = utf8(sourceCode(repository, 42)->fragmentSource());
    EXPECT_EQ(fragment.find("fwidth"), std::string::npos);
    EXPECT_NE(fragment.find("vec3(0.0)"), std::string::npos);
}

} // namespace glsltests
