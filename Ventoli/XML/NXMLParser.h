// Parses XML over expat, into a document or by reports to a delegate.
//
// The input goes to expat in pieces, so inputs of any length are read
// whole; expat detects the encoding and checks well-formedness, and its
// default limits refuse documents whose entities expand out of proportion
// ("billion laughs"). The first piece is kChunkSize bytes, each later one
// as long as all before it (up to kLargestPiece): expat scans a token that
// a piece leaves unfinished again from its start with the next piece, so a
// single token of many megabytes (an attribute value, a name) read in
// pieces of one size would cost time in the square of its length, while
// pieces that double keep it in proportion, as for text. expat copies each
// piece into a buffer of its own, which therefore grows to half the input.
//
// Results: 0 for success; NResultFail (-1) for missing or empty data (at
// once, nothing logged) and for malformed XML, which is logged under
// "NXMLParser" as "Parse error <expat's message> at <byte index>" in tree
// mode and reported to the delegate's xmlParserError in delegate mode (the
// part of the tree built before the error stays in document());
// NResultCancelled (-3) once cancel() was called, at any time, from any
// thread: cancelling is permanent.
//
// A document whose tree does not fit in memory fails the same way, with
// expat's message "out of memory" (logged once, or to the delegate), and
// the tree built so far is freed: document() is null afterwards. Only the
// parser's own allocations fail so; the delegate's calls run as any other
// code, where running out of memory ends the process (NMemoryManager.h).
//
// Element and attribute names must be names that NXMLEmitter writes. expat
// takes three letters in names of ISO-8859-1 documents (U+00AA, U+00B5,
// U+00BA) that it refuses in names of UTF-8 and UTF-16 ones and that the
// emitter refuses: such a document fails as its UTF-8 twin does, with
// expat's "not well-formed (invalid token)", so that whatever parses can be
// written back and parses again.
//
// Tree mode gathers all character data directly inside an element, before,
// between and after its children and white space included, into that
// element's text: mixed content is flattened (see NXMLNode.h). The
// document carries the root element's text.
//
// Every field is guarded by a recursive mutex, released only while expat
// works on a piece, so that cancel() waits at most for one handler.
#pragma once

#include "NData.h"
#include "NInherits.h"
#include "NMutableArray.h"
#include "NMutexInlineRec.h"
#include "NXMLNode.h"

class MXMLParserDelegate;
struct XML_ParserStruct;

N_DECLARE_CLASSNAME(NXMLParser);

class NXMLParser : public NInherits<NXMLParser, NObject, NXMLParser_className> {
public:
    static constexpr uint64_t kChunkSize = 256 * 1024;
    static constexpr uint64_t kLargestPiece = uint64_t(1) << 30;

    // Keeps the data; null gives a parser whose parse fails.
    explicit NXMLParser(NData* data);
    // Reads the whole file now; a file that cannot be read gives a parser
    // whose parse fails.
    explicit NXMLParser(NString* path);
    ~NXMLParser() override;

    // Builds a document.
    NResult parse();
    // Reports to the delegate (not retained) and builds no document.
    NResult parseWithDelegate(MXMLParserDelegate* delegate);
    void cancel();

    NSmartPtr<NXMLDocument> document();
    NResult result();
    NSmartPtr<NString> customEncoding();

private:
    // The next piece's length after `fed` bytes, with `left` bytes to go.
    static uint64_t pieceLength(uint64_t fed, uint64_t left);
    NResult run();
    // Frees expat and the tree, stores NResultFail and reports it.
    void failOutOfMemory();
    // Tells the delegate the parse error's message, or logs it with the
    // byte it was met at.
    void reportError(const char* message, long long at);
    void freeExpat();
    void startElement(const char* name, const char** attributes);
    void endElement(const char* name);
    void characterData(const char* text, int length);
    // True (after telling expat to stop, once) when cancelled, after a
    // refused name or out of memory.
    bool stopIfCancelled();
    // Called when the parser's own allocation failed: stops expat.
    void stopOutOfMemory();
    // False, after telling expat to stop, for an element or attribute name
    // that the emitter would not write.
    bool acceptNames(const char* name, const char** attributes);

    static void onStartElement(void* user, const char* name, const char** attributes);
    static void onEndElement(void* user, const char* name);
    static void onCharacterData(void* user, const char* text, int length);

    NMutexInlineRec m_mutex;
    bool m_cancelled = false;
    bool m_stopped = false;
    bool m_nameRefused = false;
    bool m_outOfMemory = false;
    bool m_delegateMode = false;
    MXMLParserDelegate* m_delegate = nullptr;
    NSmartPtr<NXMLDocument> m_document;
    NSmartPtr<NXMLElement> m_root;
    NResult m_result = NResultOK;
    NSmartPtr<NMutableArray> m_stack;
    NSmartPtr<NXMLElement> m_current;
    NSmartPtr<NData> m_data;
    XML_ParserStruct* m_expat = nullptr;
};
