// Writes XML text piece by piece.
//
// Text is escaped once per character: "&" "<" ">" become "&amp;" "&lt;"
// "&gt;"; attribute values, always written between apostrophes, also get
// "'" as "&apos;" and '"' as "&quot;". What a reader would change goes as a
// character reference, so that every text reads back as it was: a carriage
// return everywhere as "&#13;" (readers turn line ends into line feeds),
// and in attribute values also a line feed as "&#10;" and a tab as "&#9;"
// (readers turn them into spaces there).
//
// Text and attribute values (non-string values by their description) must
// hold only characters that XML 1.0 can hold: no U+0000 nor any other
// control character but tab, line feed and carriage return, no unpaired
// surrogate, no U+FFFE or U+FFFF; no reader takes them, even as
// references. Text with such a character makes putText and quote, and an
// attribute value with one the tag operations, write nothing, log the
// character once and give NResultInvalidArguments (quote: null).
//
// Element and attribute names are not escaped but checked: a name that is
// not an XML name (the empty string, "1a", "a b", "a<b") makes the tag
// operations write nothing, log the name once and give
// NResultInvalidArguments.
//
// The declaration names the encoding: ASCII declares "iso-8859-1" (ASCII is
// a subset of it), every UTF-16 form (the host-order NUnicodeStringEncoding
// included) "utf-16", every UTF-32 form "utf-32", anything else "utf-8".
#pragma once

#include "NInherits.h"
#include "NString.h"

class NData;
class NDictionary;
class NMutableString;

N_DECLARE_CLASSNAME(NXMLEmitter);

class NXMLEmitter : public NInherits<NXMLEmitter, NObject, NXMLEmitter_className> {
public:
    explicit NXMLEmitter(NStringEncoding encoding);

    // `<?xml version="1.0" encoding="..."?>` and a new line.
    void putDeclaration();
    // "<name key='value' ...>", or "<name .../>" when empty; the attributes
    // (string keys, values written by their description) may be null.
    NResult putOpenTag(NString* name, NDictionary* attributes, bool empty);
    NResult putCloseTag(NString* name);
    // An element with nothing between its tags: "<name ...></name>".
    NResult putCompleteTag(NString* name, NDictionary* attributes);
    NResult putRootTag(NString* name, NDictionary* attributes) { return putOpenTag(name, attributes, false); }
    NResult putRootCloseTag(NString* name) { return putCloseTag(name); }
    // The text escaped; NResultInvalidArguments, writing nothing, for text
    // XML cannot hold.
    NResult putText(NString* text);
    // XML appended unchanged.
    void putXml(NString* xml);
    // A copy of the text with "&", "<", ">" and carriage returns escaped;
    // null for text XML cannot hold.
    NSmartPtr<NString> quote(NString* text);

    // Whether the text is an XML name (XML 1.0, fifth edition).
    static bool isValidName(NString* name);
    // The name written in the declaration for an encoding.
    static const char* declaredEncodingName(NStringEncoding encoding);

    NStringEncoding encoding() const { return m_encoding; }
    NSmartPtr<NMutableString> xmlText() const { return m_text; }
    // The text in the emitter's encoding; null when a character does not fit it.
    NSmartPtr<NData> xmlData();

private:
    // Logs and gives false for a name that is not an XML name.
    bool checkName(NString* name);
    // Logs and gives false for text with a character XML cannot hold.
    bool checkText(NString* text);

    NSmartPtr<NMutableString> m_text;
    NStringEncoding m_encoding;
};
