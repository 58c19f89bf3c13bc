// The chart's caption: a label with a block alignment that tells the
// chart's layout where to put it inside the chart's frame less the
// caption's margin: 0 top left, 1 top centre (the default), 2 top right,
// 3 bottom left, 4 bottom centre, 5 bottom right; another value leaves the
// caption where it is. The alignment is stored in the settings dictionary
// as "blockAlignment" (int) after the label's keys, and read when present.
#pragma once

#include "NWLabel.h"

N_DECLARE_CLASSNAME(NWCaption);

class NWCaption : public NInherits<NWCaption, NWLabel, NWCaption_className> {
public:
    int32_t blockAlignment() const { return m_blockAlignment; }
    void setBlockAlignment(int32_t alignment) { m_blockAlignment = alignment; }

    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

private:
    int32_t m_blockAlignment = 1;
};
