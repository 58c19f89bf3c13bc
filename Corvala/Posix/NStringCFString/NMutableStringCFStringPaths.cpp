// The string's URL percent escapes and slash-separated paths.
#include "NMutableStringCFString.h"

#include <cstring>
#include <string>
#include <vector>

#include "NChar.h"
#include "NData.h"
#include "NMutableArray.h"

// The string, made immutable.
static NSmartPtr<NString> immutable(NSmartPtr<NMutableStringCFString> string)
{
    string->setMutable(false);
    return string;
}

// ------------------------------------------------------------ URL escapes

// The characters left as they are: the unreserved characters of a URI
// (letters, digits, "-._~"), the sub-delimiters "!$&'()*+,;=" and "@".
// Everything else, the colon and the slash included, is escaped, so that
// an escaped text can stand as one component of a URL.
static bool isLeftUnescaped(unsigned char c)
{
    return NCharIsAlnum(c) || (c != 0 && strchr("-._~!$&'()*+,;=@", c) != nullptr);
}

NSmartPtr<NString> NMutableStringCFString::stringByAddingPercentEscapesUsingEncoding(NStringEncoding)
{
    // Null when the text holds a lone surrogate, which has no UTF-8 form.
    NSmartPtr<NData> bytes = dataUsingEncoding(NUTF8StringEncoding);
    if (!bytes)
        return nullptr;
    const unsigned char* in = static_cast<const unsigned char*>(bytes->bytes());
    std::vector<NUniChar> out;
    out.reserve(bytes->length());
    for (uint64_t i = 0; i < bytes->length(); ++i) {
        if (isLeftUnescaped(in[i])) {
            out.push_back(in[i]);
            continue;
        }
        NUniChar escape[3] = {'%', 0, 0};
        NCharUInt8ToHex(in[i], escape + 1, true);
        out.insert(out.end(), escape, escape + 3);
    }
    return make(false, out.data(), out.size());
}

// Escaped bytes and plain ASCII characters gather into a run of bytes that
// is decoded as UTF-8 as a whole; any other character ends the run and is
// kept as it is. A run that does not decode fails the whole operation.
NSmartPtr<NString> NMutableStringCFString::stringByReplacingPercentEscapesUsingEncoding(NStringEncoding)
{
    NSmartPtr<NMutableStringCFString> result = make(true, nullptr, 0);
    std::string run;
    for (uint64_t i = 0; i < m_length; ++i) {
        NUniChar unit = m_units[i];
        int escaped = unit == '%' && m_length - i > 2 ? NCharHex2ToUInt8(m_units[i + 1], m_units[i + 2]) : -1;
        if (escaped >= 0) {
            run.push_back(char(escaped));
            i += 2;
        } else if (unit < 0x80) {
            run.push_back(char(unit));
        } else {
            if (result->appendBuffer(run.data(), run.size()) < 0)
                return nullptr;
            run.clear();
            result->appendChar(unit);
        }
    }
    if (result->appendBuffer(run.data(), run.size()) < 0)
        return nullptr;
    return immutable(result);
}

// -------------------------------------------------------------------- paths

uint64_t NMutableStringCFString::lastIndexOf(NUniChar unit) const
{
    for (uint64_t i = m_length; i > 0; --i)
        if (m_units[i - 1] == unit)
            return i - 1;
    return NIndexNotFound;
}

NSmartPtr<NMutableStringCFString> NMutableStringCFString::cleanedPath()
{
    std::u16string path;
    path.reserve(m_length);
    for (uint64_t i = 0; i < m_length; ++i) {
        if (m_units[i] == '/' && !path.empty() && path.back() == u'/')
            continue;
        path.push_back(char16_t(m_units[i]));
    }
    if (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return make(true, reinterpret_cast<const NUniChar*>(path.data()), path.size());
}

NSmartPtr<NArray> NMutableStringCFString::pathComponents()
{
    NSmartPtr<NMutableArray> components = NMutableArray::mutableArray();
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    const NUniChar* units = path->m_units;
    uint64_t length = path->m_length;
    uint64_t start = 0;
    if (length && units[0] == '/') {
        components->addObject(make(false, units, 1));
        start = 1;
    }
    for (uint64_t i = start; i < length; ++i) {
        if (units[i] == '/') {
            components->addObject(make(false, units + start, i - start));
            start = i + 1;
        }
    }
    if (start < length)
        components->addObject(make(false, units + start, length - start));
    return components;
}

NSmartPtr<NString> NMutableStringCFString::lastPathComponent()
{
    // A cleaned path ends with a slash only when it is "/", its one component.
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    if (path->m_length == 1 && path->m_units[0] == '/')
        return immutable(path);
    uint64_t slash = path->lastIndexOf('/');
    uint64_t start = slash == NIndexNotFound ? 0 : slash + 1;
    return make(false, path->m_units + start, path->m_length - start);
}

NSmartPtr<NString> NMutableStringCFString::pathExtension()
{
    NSmartPtr<NString> last = lastPathComponent();
    NMutableStringCFString* component = static_cast<NMutableStringCFString*>(last.get());
    uint64_t dot = component->lastIndexOf('.');
    if (dot == NIndexNotFound)
        return make(false, nullptr, 0);
    return make(false, component->m_units + dot + 1, component->m_length - dot - 1);
}

NSmartPtr<NString> NMutableStringCFString::stringByDeletingPathExtension()
{
    // Only a full stop in the last component starts an extension: a full
    // stop in a directory name ("dir.d/file") leaves the path as it is.
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    uint64_t dot = path->lastIndexOf('.');
    uint64_t slash = path->lastIndexOf('/');
    if (dot != NIndexNotFound && (slash == NIndexNotFound || dot > slash))
        path->replaceUnits(dot, path->m_length - dot, nullptr, 0);
    return immutable(path);
}

NSmartPtr<NString> NMutableStringCFString::stringByDeletingLastPathComponent()
{
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    if (path->m_length == 1 && (path->m_units[0] == '/' || path->m_units[0] == '\\'))
        return immutable(path);
    uint64_t slash = path->lastIndexOf('/');
    if (slash == NIndexNotFound)
        return make(false, nullptr, 0);
    // The root keeps its slash; elsewhere the slash goes with the component.
    uint64_t keep = slash == 0 ? 1 : slash;
    path->replaceUnits(keep, path->m_length - keep, nullptr, 0);
    return immutable(path);
}

NSmartPtr<NString> NMutableStringCFString::stringByAppendingPathComponent(NString* component)
{
    NParameterAssert(component != nullptr);
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->appendPathComponent(component);
    return immutable(result);
}

NSmartPtr<NString> NMutableStringCFString::pathnameWithSeparator(NString* separator)
{
    NParameterAssert(separator != nullptr);
    NSmartPtr<NArray> components = pathComponents();
    NSmartPtr<NMutableStringCFString> result = make(true, nullptr, 0);
    bool previousIsRoot = false;
    for (uint64_t i = 0; i < components->count(); ++i) {
        NString* component = static_cast<NString*>(components->objectAtIndexNR(i));
        if (i == 0) {
            // Only a first component can be a root; it is written as the separator.
            previousIsRoot =
                component->length() == 1 && (component->charAtIndex(0) == '/' || component->charAtIndex(0) == '\\');
            result->appendString(previousIsRoot ? separator : component);
            continue;
        }
        if (!previousIsRoot)
            result->appendString(separator);
        result->appendString(component);
        previousIsRoot = false;
    }
    return immutable(result);
}

NSmartPtr<NString> NMutableStringCFString::genericPathname() { return pathnameWithSeparator(NSTR("/")); }

void NMutableStringCFString::appendPathComponent(NString* component)
{
    checkMutable();
    NParameterAssert(component != nullptr);
    // An empty path stays relative: the component alone, with no slash before it.
    if (m_length && m_units[m_length - 1] != '/')
        appendChar('/');
    replaceUnits(m_length, 0, component->cfStringRef(), component->length());
}

void NMutableStringCFString::deleteLastPathComponent()
{
    checkMutable();
    if (m_length == 1 && (m_units[0] == '/' || m_units[0] == '\\'))
        return;
    uint64_t slash = lastIndexOf('/');
    if (slash != NIndexNotFound)
        replaceUnits(slash, m_length - slash, nullptr, 0);
}
