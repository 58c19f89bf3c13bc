// The core object behind a public label, tooltip, callout, caption or
// auto-scroll label, its typed views, and the mappings of the label
// enumerations between the public and the core numbering.
#pragma once

#include <cstdint>

#include "GrafonAutoScrollLabel.h"
#include "GrafonCallout.h"
#include "GrafonTooltip.h"
#include "NWCaption.h"
#include "NWLabel.h"
#include "VistraLabel.h"

namespace vistra {

struct VISTRA_EXPORT LabelAccess {
    // The core object without a new reference, and its typed views (null
    // for a null wrapper or a core object of another class).
    static NObject* object3D(const VistraLabel* label) { return label ? label->m_object3D.get() : nullptr; }
    template <class T> static T* as(const VistraLabel* label) { return NQueryClass<T>(object3D(label)); }
    static NWLabel* label3D(const VistraLabel* label) { return as<NWLabel>(label); }
    static GrafonTooltip* tooltip3D(const VistraLabel* label) { return as<GrafonTooltip>(label); }
    static GrafonCallout* callout3D(const VistraLabel* label) { return as<GrafonCallout>(label); }
    static GrafonAutoScrollLabel* autoScrollLabel3D(const VistraLabel* label)
    {
        return as<GrafonAutoScrollLabel>(label);
    }
};

// Text wrapping: public 0 words, 1 characters, 2 clip, 3 head, 4 tail,
// 5 middle (above 5: clip); core 0 clip, 1 characters, 2 words, 3 head,
// 4 tail, 5 middle.
VISTRA_EXPORT _NLineBreakMode coreLineBreakMode(uint64_t publicMode);
VISTRA_EXPORT uint64_t publicLineBreakMode(int64_t coreMode);
// 0 to 3 as they are, anything else centre.
VISTRA_EXPORT _NTextAlignment coreTextAlignment(int64_t publicAlignment);
VISTRA_EXPORT int64_t publicTextAlignment(int64_t coreAlignment);

} // namespace vistra
