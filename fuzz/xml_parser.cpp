// XML bytes from outside, parsed into a tree and through a delegate. A
// tree that parses must write XML that parses again into the same
// elements, names, texts and attribute values.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "MXMLParserDelegate.h"
#include "NArray.h"
#include "NData.h"
#include "NDebug.h"
#include "NLogger.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NXMLNode.h"
#include "NXMLParser.h"

// The class below takes CountingDelegate_className as a template argument, so the name has to be
// in place before it.
N_DECLARE_CLASSNAME(CountingDelegate);
N_DEFINE_CLASSNAME(CountingDelegate);

namespace {

// Tallies the events of the delegate parse. The entry point later compares the totals with the
// tree that a second parse of the same bytes builds.
class CountingDelegate
    : public NInheritsImplements1<CountingDelegate, NObject, MXMLParserDelegate, CountingDelegate_className> {
public:
    // Starts minus ends so far; a parse that fails may leave it above 0.
    int depth = 0;
    // Every start seen, never lowered by an end.
    int64_t elements = 0;
    void xmlParserStartElement(NString*, NMutableDictionary*) override
    {
        ++depth;
        ++elements;
    }
    void xmlParserEndElement(NString*) override
    {
        --depth;
        // Tested after each decrement, since a total of 0 at the end would also fit an end that
        // came before its start.
        NAssert(depth >= 0, "fuzz: more ends than starts");
    }
    void xmlParserText(NString* text) override { NAssert(text != nullptr, "fuzz: null text"); }
    void xmlParserError(NString* message) override { NAssert(message != nullptr, "fuzz: null message"); }
};

// Without recursion: a parsed tree may nest deeper than the stack would take.
int64_t countElements(NXMLNode* root)
{
    int64_t count = 0;
    // The root counts as an element itself, so a lone element gives 1, matching its one start
    // event. The pointers are plain ones: the tree must stay alive and unchanged during the walk.
    std::vector<NXMLNode*> pending{root};
    while (!pending.empty()) {
        NXMLNode* node = pending.back();
        pending.pop_back();
        ++count;
        NSmartPtr<NMutableArray> children = node->children();
        for (uint64_t i = 0; i < children->count(); ++i)
            pending.push_back(NQueryClass<NXMLNode>(children->objectAtIndexNR(i)));
    }
    return count;
}

// Null and empty text count as equal: null against "" compares 0 with 0, while null against "a"
// fails on 0 with 1. NString_IsEqual is reached only with two non-empty strings.
bool sameText(NString* a, NString* b)
{
    uint64_t lengthA = a ? a->length() : 0;
    uint64_t lengthB = b ? b->length() : 0;
    return lengthA == lengthB && (lengthA == 0 || NString_IsEqual(a, b));
}

// Whether two trees hold the same names, texts and attributes, element by
// element in document order (without recursion).
bool sameTrees(NXMLNode* first, NXMLNode* second)
{
    std::vector<std::pair<NXMLNode*, NXMLNode*>> pending{{first, second}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        if (!sameText(a->name(), b->name()) || !sameText(a->text(), b->text()))
            return false;
        NSmartPtr<NMutableDictionary> attributesA = a->attrs();
        NSmartPtr<NMutableDictionary> attributesB = b->attrs();
        // The loop below looks up only the first node's keys; without equal counts, {x} against
        // {x, y} would pass.
        if (attributesA->count() != attributesB->count())
            return false;
        NSmartPtr<NArray> keys = attributesA->allKeys();
        for (uint64_t i = 0; i < keys->count(); ++i) {
            NObject* key = keys->objectAtIndexNR(i);
            NSmartPtr<NString> valueB = NQueryClass<NString>(attributesB->objectForKey(key).get());
            // A missing attribute is refused separately, because sameText would take its null for
            // an empty value.
            if (!valueB || !sameText(NQueryClass<NString>(attributesA->objectForKey(key).get()), valueB))
                return false;
        }
        NSmartPtr<NMutableArray> childrenA = a->children();
        NSmartPtr<NMutableArray> childrenB = b->children();
        // Must precede the pairing, which indexes both arrays by the first one's count. Children
        // pair by position, so reordered siblings differ.
        if (childrenA->count() != childrenB->count())
            return false;
        for (uint64_t i = 0; i < childrenA->count(); ++i)
            pending.emplace_back(NQueryClass<NXMLNode>(childrenA->objectAtIndexNR(i)),
                                 NQueryClass<NXMLNode>(childrenB->objectAtIndexNR(i)));
    }
    return true;
}

} // namespace

// Parse errors are logged; the log lines would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NLogger::defaultLogger()->setLogDebug(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSmartPtr<NData> bytes = NData::dataWithBytes(data, size);

    NSmartPtr<CountingDelegate> delegate = NNew<CountingDelegate>();
    NResult delegated = NNew<NXMLParser>(bytes)->parseWithDelegate(delegate);

    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(bytes);
    NResult result = parser->parse();
    // Only success or failure has to agree; two different error codes pass.
    NAssert((result == NResultOK) == (delegated == NResultOK), "fuzz: the two modes disagree");
    if (result != NResultOK)
        return 0;
    // Meaningful only after a successful parse, as a failed one can stop inside open elements.
    NAssert(delegate->depth == 0, "fuzz: unbalanced elements");
    NSmartPtr<NXMLDocument> document = parser->document();
    NAssert(document != nullptr, "fuzz: no document after a successful parse");
    NAssert(countElements(document) == delegate->elements, "fuzz: the tree lost elements");

    NSmartPtr<NData> xml = document->xmlData(NUTF8StringEncoding);
    NAssert(xml != nullptr, "fuzz: a parsed document has no XML");
    NSmartPtr<NXMLParser> again = NNew<NXMLParser>(xml);
    NAssert(again->parse() == NResultOK, "fuzz: written XML does not parse");
    // Measured against the events of the original input, so a lost element is reported as such
    // before the closer comparison runs.
    NAssert(countElements(again->document()) == delegate->elements, "fuzz: written XML lost elements");
    NAssert(sameTrees(document, again->document()), "fuzz: written XML reads back different");
    return 0;
}
