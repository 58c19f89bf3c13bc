// A tree of XML elements and its text form.
//
// A node has a name, an optional text, a dictionary of attributes (string
// keys and string values) and an array of child nodes. Its XML is the open
// tag with the attributes, the children's XML in order, then the text, then
// the close tag: mixed content is flattened by design, so an element's text
// always follows all of its children whatever its place in the parsed
// document (`<r>t1<c/>t2</r>` is written `<r><c></c>t1t2</r>`). Element and
// attribute names must be XML names, and texts and attribute values must
// hold only characters XML can hold (NXMLEmitter.h); a node holding any
// other name (the empty string, "1a", "a b") or such a character anywhere
// in its tree (U+0000, U+FFFF, an unpaired surrogate) has no XML: the
// operations below give null, and the emitter logs the name or character
// once.
//
// A document is the root element with the XML declaration in front. It is
// made from a root element and shares that element's name, attribute
// dictionary, text and children array objects (not copies).
//
// Trees of any depth are written, described and released without
// recursion (a parsed document may nest far deeper than a thread's stack
// would take one frame a level): the writer and description() keep their
// own stack of open elements, and a node that goes takes apart, level by
// level, the subtrees no one else holds. A child that is itself a document
// is written with its declaration, by its own xml().
#pragma once

#include "NInherits.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"

class NData;
class NXMLEmitter;

N_DECLARE_CLASSNAME(NXMLNode);
N_DECLARE_CLASSNAME(NXMLElement);
N_DECLARE_CLASSNAME(NXMLDocument);

class NXMLNode : public NInherits<NXMLNode, NObject, NXMLNode_className> {
public:
    NSmartPtr<NString> name() const { return m_name; }
    void setName(NString* name) { m_name = name; }
    NSmartPtr<NString> text() const { return m_text; }
    void setText(NString* text) { m_text = text; }
    NSmartPtr<NMutableDictionary> attrs() const { return m_attrs; }
    void setAttrs(NMutableDictionary* attrs) { m_attrs = attrs; }
    NSmartPtr<NMutableArray> children() const { return m_children; }
    void setChildren(NMutableArray* children) { m_children = children; }

    // A new emitter holding this node's XML, or null for an invalid name or
    // a character XML cannot hold.
    virtual NSmartPtr<NXMLEmitter> xmlEmitterUsingEncoding(NStringEncoding encoding);
    // The XML text (UTF-8 for the first form), or null for an invalid name or
    // a character XML cannot hold.
    virtual NSmartPtr<NString> xml();
    virtual NSmartPtr<NString> xml(NStringEncoding encoding);
    // The XML text encoded, or null for an invalid name, a character XML
    // cannot hold or a character the encoding cannot hold.
    virtual NSmartPtr<NData> xmlData(NStringEncoding encoding);

protected:
    NXMLNode() = default;
    ~NXMLNode() override;

    // Writes this element and everything below it; false for an invalid
    // name, a character XML cannot hold or a child that is not a node.
    bool writeTree(NXMLEmitter* emitter);

    NSmartPtr<NString> m_name;
    NSmartPtr<NString> m_text;
    NSmartPtr<NMutableDictionary> m_attrs;
    NSmartPtr<NMutableArray> m_children;
};

class NXMLElement : public NInherits<NXMLElement, NXMLNode, NXMLElement_className> {
public:
    // No name and no text; empty attributes and children.
    NXMLElement();
    static NSmartPtr<NXMLElement> element(NString* name);

    // The name, the attributes' description, the text (when there is one)
    // and the children's description, without separators.
    NSmartPtr<NString> description() override;
};

class NXMLDocument : public NInherits<NXMLDocument, NXMLElement, NXMLDocument_className> {
public:
    explicit NXMLDocument(NXMLElement* root);

    // The declaration for the encoding, then the root's XML.
    NSmartPtr<NXMLEmitter> xmlEmitterUsingEncoding(NStringEncoding encoding) override;
    NSmartPtr<NData> xmlData() { return xmlData(NUTF8StringEncoding); }
    using NXMLNode::xmlData;
};
