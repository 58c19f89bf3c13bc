/*
 * Keeps the scene node of a coordinate system in step with its chart and stores the margin.
 * Attaching makes the node through an overridable factory and hangs it under the chart's viewport;
 * detaching takes it out again. The visibility setters record their flag first and pass it on only
 * while a node exists.
 */
#include "GrafonCoordSystem.h"

#include "Grafon.h"
#include "NDictionary.h"
#include "NGLRenderManager.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(GrafonCoordSystem);

namespace {

// The order is shared: index i here must match index i of the values written by serializeToDict
// and of the numbers read by deserializeFromDict.
const char* const kMarginKeys[4] = {"margin.left", "margin.right", "margin.bottom", "margin.top"};

} // namespace

GrafonCoordSystem::~GrafonCoordSystem() { m_sceneObject = nullptr; }

void GrafonCoordSystem::setChart(Grafon* chart)
{
    GrafonObject::setChart(chart);
    if (!chart) {
        if (m_sceneObject)
            m_sceneObject->removeFromSuperObject();
        m_sceneObject = nullptr;
        return;
    }
    // The node is made only now, so a visibility set earlier has to be copied to it before it
    // joins the viewport.
    m_sceneObject = createSceneObject(chart->renderManager());
    m_sceneObject->setVisible(m_visible);
    chart->viewport()->addSubObject(m_sceneObject);
}

NSmartPtr<NGLSceneObject> GrafonCoordSystem::createSceneObject(NGLRenderManager* manager)
{
    return manager->createDefaultGLObject<NGLSceneObject>();
}

void GrafonCoordSystem::setVisible(bool visible)
{
    GrafonObject::setVisible(visible);
    if (m_sceneObject)
        m_sceneObject->setVisible(visible);
}

void GrafonCoordSystem::setDisplayAllowed(bool allowed)
{
    m_displayAllowed = allowed;
    if (m_sceneObject)
        m_sceneObject->setVisibleInternal(allowed);
}

bool GrafonCoordSystem::updateData() { return false; }

void GrafonCoordSystem::serializeToDict(NMutableDictionary* dict)
{
    GrafonObject::serializeToDict(dict);
    const double values[4] = {m_margin.left, m_margin.right, m_margin.bottom, m_margin.top};
    for (int i = 0; i < 4; ++i)
        dict->setObjectForKey(NNumber::numberWithDouble(values[i]), NString::stringWithUTF8String(kMarginKeys[i]));
}

void GrafonCoordSystem::deserializeFromDict(NDictionary* dict)
{
    GrafonObject::deserializeFromDict(dict);
    // All four are collected before the first assignment, so an early return cannot leave a
    // half-read margin.
    NSmartPtr<NNumber> numbers[4];
    for (int i = 0; i < 4; ++i) {
        numbers[i] = dict->objectForKey<NNumber>(NString::stringWithUTF8String(kMarginKeys[i]));
        if (!numbers[i])
            return;
    }
    m_margin.left = double(numbers[0]->floatValue());
    m_margin.right = double(numbers[1]->floatValue());
    m_margin.bottom = double(numbers[2]->floatValue());
    m_margin.top = double(numbers[3]->floatValue());
}
