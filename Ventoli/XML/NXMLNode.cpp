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
    // The subtrees that only this node holds are taken apart depth first,
    // from the last child, so that no destructor below reaches further than
    // one level. The way back up is kept in the tree itself, since this may
    // run when memory has run out: a child taken apart holds the array it
    // came from in place of its own children, and that array's last slot,
    // where the child was, holds the child taken apart one level up (the
    // top array gives its child up instead).
    if (!m_children || m_children->retainCount() != 1 || m_children->count() == 0)
        return;
    NMutableArray* top = m_children.get();
    NSmartPtr<NMutableArray> current = std::move(m_children);
    NSmartPtr<NXMLNode> up; // the child whose children `current` were; null for the top array
    for (;;) {
        uint64_t count = current->count();
        if (count > 0) {
            NXMLNode* child = NQueryClass<NXMLNode>(current->objectAtIndexNR(count - 1));
            if (!child || child->retainCount() != 1 || !child->m_children || child->m_children->retainCount() != 1
                || child->m_children->count() == 0) {
                current->removeLastObject();
                continue;
            }
            NSmartPtr<NXMLNode> down = child;
            if (up)
                current->replaceObjectAtIndexWithObject(count - 1, up);
            else
                current->removeLastObject();
            NSmartPtr<NMutableArray> below = std::move(down->m_children);
            down->m_children = std::move(current);
            current = std::move(below);
            up = std::move(down);
            continue;
        }
        if (!up)
            break;
        NSmartPtr<NMutableArray> above = std::move(up->m_children);
        NSmartPtr<NXMLNode> upper;
        if (above.get() != top) {
            upper = NQueryClass<NXMLNode>(above->objectAtIndexNR(above->count() - 1));
            above->removeLastObject();
        }
        // The finished child goes, its children gone before it.
        up = std::move(upper);
        current = std::move(above);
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
