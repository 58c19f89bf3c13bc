#include "NXMLNode.h"

#include <utility>
#include <vector>

#include "NData.h"
#include "NDebug.h"
#include "NXMLEmitter.h"

N_DEFINE_CLASSNAME(NXMLNode);
N_DEFINE_CLASSNAME(NXMLElement);
N_DEFINE_CLASSNAME(NXMLDocument);

NXMLNode::~NXMLNode()
{
    // Children arrays that only this subtree holds are taken apart one at a
    // time: before an array goes, every child that only it holds gives up
    // its own children array to the list, so that no destructor below
    // reaches further than one level.
    if (!m_children || m_children->retainCount() != 1)
        return;
    std::vector<NSmartPtr<NMutableArray>> pending;
    pending.push_back(std::move(m_children));
    while (!pending.empty()) {
        NSmartPtr<NMutableArray> children = std::move(pending.back());
        pending.pop_back();
        uint64_t count = children->count();
        for (uint64_t i = 0; i < count; ++i) {
            NXMLNode* child = NQueryClass<NXMLNode>(children->objectAtIndexNR(i));
            if (child && child->retainCount() == 1 && child->m_children && child->m_children->retainCount() == 1)
                pending.push_back(std::move(child->m_children));
        }
    }
}

bool NXMLNode::writeTree(NXMLEmitter* emitter)
{
    struct Open {
        NXMLNode* node;
        uint64_t next; // the next child to write
    };
    std::vector<Open> open;
    if (emitter->putOpenTag(m_name, m_attrs, false) < 0)
        return false;
    open.push_back(Open{this, 0});
    while (!open.empty()) {
        NXMLNode* node = open.back().node;
        NMutableArray* children = node->m_children.get();
        if (children && open.back().next < children->count()) {
            NXMLNode* child = NQueryClass<NXMLNode>(children->objectAtIndexNR(open.back().next++));
            if (!child)
                return false;
            if (NQueryClass<NXMLDocument>(child)) {
                NSmartPtr<NString> childXml = child->xml();
                if (!childXml)
                    return false;
                emitter->putXml(childXml);
                continue;
            }
            if (emitter->putOpenTag(child->m_name, child->m_attrs, false) < 0)
                return false;
            open.push_back(Open{child, 0});
            continue;
        }
        if (node->m_text && emitter->putText(node->m_text) < 0)
            return false;
        if (emitter->putCloseTag(node->m_name) < 0)
            return false;
        open.pop_back();
    }
    return true;
}

NSmartPtr<NXMLEmitter> NXMLNode::xmlEmitterUsingEncoding(NStringEncoding encoding)
{
    NSmartPtr<NXMLEmitter> emitter = NNew<NXMLEmitter>(encoding);
    if (!writeTree(emitter))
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
    // The children's descriptions go in place, as the array would write
    // them ("[a, b]"), with a stack of our own instead of recursion.
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    // The element up to its children; true when its children follow.
    auto head = [&text](NXMLElement* element) {
        text << element->m_name.get() << element->m_attrs.get();
        if (element->m_text)
            text << element->m_text.get();
        if (!element->m_children) {
            text << static_cast<NObject*>(nullptr);
            return false;
        }
        text->appendUTF8("[");
        return true;
    };
    struct Open {
        NXMLElement* element;
        uint64_t next; // the next child to describe
    };
    std::vector<Open> open;
    if (head(this))
        open.push_back(Open{this, 0});
    while (!open.empty()) {
        NMutableArray* children = open.back().element->m_children.get();
        uint64_t index = open.back().next;
        if (index >= children->count()) {
            text->appendUTF8("]");
            open.pop_back();
            continue;
        }
        ++open.back().next;
        if (index > 0)
            text->appendUTF8(", ");
        NObject* child = children->objectAtIndexNR(index);
        if (NXMLElement* element = NQueryClass<NXMLElement>(child)) {
            if (head(element))
                open.push_back(Open{element, 0});
        } else {
            text << child;
        }
    }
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
