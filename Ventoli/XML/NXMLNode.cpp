#include "NXMLNode.h"

#include "NData.h"
#include "NDebug.h"
#include "NXMLEmitter.h"

N_DEFINE_CLASSNAME(NXMLNode);
N_DEFINE_CLASSNAME(NXMLElement);
N_DEFINE_CLASSNAME(NXMLDocument);

NSmartPtr<NXMLEmitter> NXMLNode::xmlEmitterUsingEncoding(NStringEncoding encoding)
{
    NSmartPtr<NXMLEmitter> emitter = NNew<NXMLEmitter>(encoding);
    if (emitter->putOpenTag(m_name, m_attrs, false) < 0)
        return nullptr;
    uint64_t count = m_children ? m_children->count() : 0;
    for (uint64_t i = 0; i < count; ++i) {
        NXMLNode* child = NQueryClass<NXMLNode>(m_children->objectAtIndexNR(i));
        NSmartPtr<NString> childXml = child ? child->xml() : nullptr;
        if (!childXml)
            return nullptr;
        emitter->putXml(childXml);
    }
    if (m_text)
        emitter->putText(m_text);
    if (emitter->putCloseTag(m_name) < 0)
        return nullptr;
    return emitter;
}

NSmartPtr<NString> NXMLNode::xml() { return xml(NUTF8StringEncoding); }

NSmartPtr<NString> NXMLNode::xml(NStringEncoding encoding)
{
    NSmartPtr<NXMLEmitter> emitter = xmlEmitterUsingEncoding(encoding);
    if (!emitter)
        return nullptr;
    return emitter->xmlText();
}

NSmartPtr<NData> NXMLNode::xmlData(NStringEncoding encoding)
{
    NSmartPtr<NXMLEmitter> emitter = xmlEmitterUsingEncoding(encoding);
    if (!emitter)
        return nullptr;
    return emitter->xmlData();
}

NXMLElement::NXMLElement()
{
    m_attrs = NMutableDictionary::mutableDictionary();
    m_children = NMutableArray::mutableArray();
}

NSmartPtr<NXMLElement> NXMLElement::element(NString* name)
{
    NSmartPtr<NXMLElement> element = NNew<NXMLElement>();
    element->setName(name);
    return element;
}

NSmartPtr<NString> NXMLElement::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text << m_name.get() << m_attrs.get();
    if (m_text)
        text << m_text.get();
    text << m_children.get();
    return text;
}

NXMLDocument::NXMLDocument(NXMLElement* root)
{
    NParameterAssert(root != nullptr);
    m_name = root->name();
    m_attrs = root->attrs();
    m_text = root->text();
    m_children = root->children();
}

NSmartPtr<NXMLEmitter> NXMLDocument::xmlEmitterUsingEncoding(NStringEncoding encoding)
{
    NSmartPtr<NXMLEmitter> emitter = NNew<NXMLEmitter>(encoding);
    emitter->putDeclaration();
    NSmartPtr<NXMLEmitter> root = NXMLNode::xmlEmitterUsingEncoding(encoding);
    if (!root)
        return nullptr;
    emitter->putXml(root->xmlText());
    return emitter;
}
