/*
 * Feeds the input to expat piece by piece and turns its callbacks into either a tree or delegate
 * calls. run() gives up the mutex around XML_Parse; expat calls the static handlers on that same
 * thread, and each handler locks again. Handlers cannot return an error, so they set a flag and
 * stop expat, and run() picks the result from those flags after its loop. In tree mode m_stack
 * holds the open elements, root first, and m_current is the one that receives text.
 */
#include "NXMLParser.h"

#include <expat.h>
#include <new>

#include "MXMLParserDelegate.h"
#include "NMemoryManager.h"
#include "NModuleLog.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NXMLEmitter.h"

N_DEFINE_CLASSNAME(NXMLParser);

namespace {

// Takes expat's zero-terminated strings. Inside run() a failed allocation here throws
// std::bad_alloc, which the calling handlers catch.
NSmartPtr<NString> stringFromUTF8(const char* text)
{
    NSmartPtr<NMutableString> string = NMutableString::mutableString();
    string->appendUTF8(text);
    return string;
}

} // namespace

NXMLParser::NXMLParser(NData* data) : m_data(data) {}

NXMLParser::NXMLParser(NString* path) : m_data(path ? NData::dataWithContentsOfFile(path) : nullptr) {}

NXMLParser::~NXMLParser() { freeExpat(); }

void NXMLParser::freeExpat()
{
    if (m_expat) {
        XML_ParserFree(m_expat);
        m_expat = nullptr;
    }
}

NResult NXMLParser::parse()
{
    NMutexLocker locker(m_mutex);
    m_delegateMode = false;
    m_delegate = nullptr;
    return run();
}

NResult NXMLParser::parseWithDelegate(MXMLParserDelegate* delegate)
{
    NMutexLocker locker(m_mutex);
    m_delegateMode = true;
    m_delegate = delegate;
    return run();
}

void NXMLParser::cancel()
{
    NMutexLocker locker(m_mutex);
    m_cancelled = true;
}

NSmartPtr<NXMLDocument> NXMLParser::document()
{
    NMutexLocker locker(m_mutex);
    return m_document;
}

NResult NXMLParser::result()
{
    NMutexLocker locker(m_mutex);
    return m_result;
}

NSmartPtr<NString> NXMLParser::customEncoding() { return NSTR("utf-8"); }

// The cap also keeps a piece within the int that XML_Parse takes as its length. A 1 MiB input goes
// in as 256 KiB, 256 KiB and 512 KiB: with 512 KiB fed, the piece would be 512 KiB and exactly
// that much is left.
uint64_t NXMLParser::pieceLength(uint64_t fed, uint64_t left)
{
    uint64_t piece = fed > kChunkSize ? fed : kChunkSize;
    if (piece > kLargestPiece)
        piece = kLargestPiece;
    return piece < left ? piece : left;
}

// Must be entered with the mutex locked one level deep: the single unlock around XML_Parse then
// really frees it for cancel() on another thread.
NResult NXMLParser::run()
{
    if (!m_data || m_data->length() == 0)
        return NResultFail;
    // Also leaves m_expat null, so that an allocation that throws before XML_ParserCreate shows
    // below as a missing parser.
    freeExpat();
    m_stopped = false;
    m_nameRefused = false;
    m_outOfMemory = false;
    m_current = nullptr;
    XML_Status status = XML_STATUS_ERROR;
    {
        // What the input makes this parser build may not fit in memory: the
        // read then fails rather than the process.
        NMallocFailureThrows outOfMemoryThrows;
        try {
            m_stack = NMutableArray::mutableArray();
            m_expat = XML_ParserCreate(nullptr);
        } catch (const std::bad_alloc&) {
            // No expat parser: out of memory below.
        }
        if (m_expat) {
            XML_SetUserData(m_expat, this);
            XML_SetElementHandler(m_expat, onStartElement, onEndElement);
            XML_SetCharacterDataHandler(m_expat, onCharacterData);

            const char* bytes = static_cast<const char*>(m_data->bytes());
            uint64_t length = m_data->length();
            uint64_t offset = 0;
            status = XML_STATUS_OK;
            // A cancel() made before the parse leaves the loop unentered with status still OK,
            // which is why m_cancelled is looked at before status below.
            while (status == XML_STATUS_OK && !m_cancelled) {
                uint64_t piece = pieceLength(offset, length - offset);
                bool last = offset + piece == length;
                // The pointer is read while the lock is still held, because the call itself runs
                // without it.
                XML_Parser expat = m_expat;
                m_mutex.unlock();
                status = XML_Parse(expat, bytes + offset, int(piece), last);
                m_mutex.lock();
                offset += piece;
                if (last)
                    break;
            }
            // Running out of memory inside expat sets the same flag as a failure in a handler, so
            // both end in failOutOfMemory().
            if (status != XML_STATUS_OK && !m_nameRefused && XML_GetErrorCode(m_expat) == XML_ERROR_NO_MEMORY)
                m_outOfMemory = true;
        } else {
            m_outOfMemory = true;
        }
    }

    if (m_outOfMemory) {
        failOutOfMemory();
        return m_result;
    }
    // The document took the root's text when the root had just opened and had none. If the parse
    // stopped before the root closed, endElement() has not passed the gathered text on, so it is
    // done here.
    if (m_root && m_document)
        m_document->setText(m_root->text());
    if (m_cancelled) {
        m_result = NResultCancelled;
    } else if (status != XML_STATUS_OK) {
        // After a refused name expat's own code only says that parsing was aborted, so the invalid
        // token message is put in its place. Message and byte index are read before freeExpat()
        // below.
        reportError(XML_ErrorString(m_nameRefused ? XML_ERROR_INVALID_TOKEN : XML_GetErrorCode(m_expat)),
                    static_cast<long long>(XML_GetCurrentByteIndex(m_expat)));
        m_result = NResultFail;
    }
    freeExpat();
    m_stack = nullptr;
    m_current = nullptr;
    return m_result;
}

void NXMLParser::failOutOfMemory()
{
    // expat's buffers go first, then the tree, so that there is room again
    // for the report.
    long long at = m_expat ? static_cast<long long>(XML_GetCurrentByteIndex(m_expat)) : 0;
    freeExpat();
    m_stack = nullptr;
    m_current = nullptr;
    m_document = nullptr;
    m_root = nullptr;
    m_result = NResultFail;
    reportError(XML_ErrorString(XML_ERROR_NO_MEMORY), at);
}

// Runs outside the scope in which failed allocations throw, and with the mutex held. In delegate
// mode with a null delegate the error shows only in the result.
void NXMLParser::reportError(const char* message, long long at)
{
    if (m_delegateMode) {
        if (m_delegate)
            m_delegate->xmlParserError(stringFromUTF8(message));
    } else {
        NModuleLog("NXMLParser", this, NLogLevelDetail, "Parse error %s at %lld", message, at);
    }
}

// Each handler asks this first, because expat may still deliver a few callbacks after
// XML_StopParser. XML_FALSE makes the stop final, so XML_Parse returns an error status and the
// loop in run() ends.
bool NXMLParser::stopIfCancelled()
{
    if (!m_cancelled && !m_nameRefused && !m_outOfMemory)
        return false;
    if (!m_stopped) {
        XML_StopParser(m_expat, XML_FALSE);
        m_stopped = true;
    }
    return true;
}

void NXMLParser::stopOutOfMemory()
{
    m_outOfMemory = true;
    stopIfCancelled();
}

// The attributes alternate name and value and end with a null. All names are checked before
// anything is built, so a refused element leaves no trace in the tree and never reaches the
// delegate.
bool NXMLParser::acceptNames(const char* name, const char** attributes)
{
    bool accepted = NXMLEmitter::isValidName(stringFromUTF8(name));
    for (const char** pair = attributes; accepted && pair[0]; pair += 2)
        accepted = NXMLEmitter::isValidName(stringFromUTF8(pair[0]));
    if (accepted)
        return true;
    m_nameRefused = true;
    stopIfCancelled();
    return false;
}

void NXMLParser::startElement(const char* name, const char** attributes)
{
    NMutexLocker locker(m_mutex);
    if (stopIfCancelled())
        return;
    // expat is C code, so the exception is caught here instead of passing through its frames.
    try {
        if (!acceptNames(name, attributes))
            return;
        NSmartPtr<NXMLElement> element = NNew<NXMLElement>();
        NSmartPtr<NString> elementName = stringFromUTF8(name);
        element->setName(elementName);
        NSmartPtr<NMutableDictionary> attrs = element->attrs();
        for (const char** pair = attributes; pair[0]; pair += 2)
            attrs->setObjectForKey(stringFromUTF8(pair[1]), stringFromUTF8(pair[0]));
        m_current = element;
        if (m_delegateMode) {
            if (m_delegate) {
                // Declared after the name and attributes are built, so that their allocations
                // still throw while the delegate's do not.
                NMallocFailureThrows callerCode(false);
                m_delegate->xmlParserStartElement(elementName, attrs);
            }
            return;
        }
        if (m_stack->count() > 0) {
            NQueryClass<NXMLNode>(m_stack->lastObject().get())->children()->addObject(element);
        } else {
            m_root = element;
            // Made as soon as the root opens. Children added later show up in it because the array
            // is shared; the text has to be set again once it is complete.
            m_document = NNew<NXMLDocument>(element);
        }
        m_stack->addObject(element);
    } catch (const std::bad_alloc&) {
        stopOutOfMemory();
    }
}

void NXMLParser::endElement(const char* name)
{
    NMutexLocker locker(m_mutex);
    if (stopIfCancelled())
        return;
    try {
        if (m_delegateMode) {
            if (m_delegate) {
                NSmartPtr<NString> elementName = stringFromUTF8(name);
                NMallocFailureThrows callerCode(false);
                m_delegate->xmlParserEndElement(elementName);
            }
            return;
        }
        m_stack->removeLastObject();
        // Going back to the parent sends text after a child to the parent: in `<r>t1<c/>t2</r>`
        // the "t2" joins "t1" in r.
        if (m_stack->count() > 0)
            m_current = NQueryClass<NXMLElement>(m_stack->lastObject().get());
        else if (m_document)
            m_document->setText(m_root->text());
    } catch (const std::bad_alloc&) {
        stopOutOfMemory();
    }
}

// The text has no terminating zero, hence the length, and one run of text may arrive in several
// calls.
void NXMLParser::characterData(const char* text, int length)
{
    NMutexLocker locker(m_mutex);
    if (stopIfCancelled())
        return;
    try {
        if (m_delegateMode) {
            if (m_delegate) {
                NSmartPtr<NMutableString> chunk = NMutableString::mutableString();
                chunk->appendBuffer(text, uint64_t(length));
                NMallocFailureThrows callerCode(false);
                m_delegate->xmlParserText(chunk);
            }
            return;
        }
        if (!m_current)
            return;
        // The element's text is a mutable string of this parser's making, so
        // the chunks are appended in place rather than copied each time.
        NSmartPtr<NString> old = m_current->text();
        if (NMutableString* gathered = NQueryClass<NMutableString>(old.get())) {
            gathered->appendBuffer(text, uint64_t(length));
            return;
        }
        NSmartPtr<NMutableString> chunk = NMutableString::mutableString();
        chunk->appendBuffer(text, uint64_t(length));
        m_current->setText(chunk);
    } catch (const std::bad_alloc&) {
        stopOutOfMemory();
    }
}

void NXMLParser::onStartElement(void* user, const char* name, const char** attributes)
{
    static_cast<NXMLParser*>(user)->startElement(name, attributes);
}

void NXMLParser::onEndElement(void* user, const char* name) { static_cast<NXMLParser*>(user)->endElement(name); }

void NXMLParser::onCharacterData(void* user, const char* text, int length)
{
    static_cast<NXMLParser*>(user)->characterData(text, length);
}
