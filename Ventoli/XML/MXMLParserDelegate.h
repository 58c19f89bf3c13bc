// What a parser in delegate mode reports, in document order, on the thread
// that called parseWithDelegate.
#pragma once

#include "NInherits.h"

class NString;
class NMutableDictionary;

N_DECLARE_CLASSNAME(MXMLParserDelegate);

class MXMLParserDelegate : public NMixin<MXMLParserDelegate, MXMLParserDelegate_className> {
public:
    virtual void xmlParserStartElement(NString* name, NMutableDictionary* attributes) = 0;
    virtual void xmlParserEndElement(NString* name) = 0;
    // Character data in the pieces the tokenizer delivers: the text of one
    // element may come in several calls.
    virtual void xmlParserText(NString* text) = 0;
    // The tokenizer's message for malformed input; the parse then ends.
    virtual void xmlParserError(NString* message) = 0;
};
