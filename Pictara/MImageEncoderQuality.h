// The interface of an encoder whose output has a quality setting (lossy
// formats).
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(MImageEncoderQuality);

class MImageEncoderQuality : public NMixin<MImageEncoderQuality, MImageEncoderQuality_className> {
public:
    // 0 (smallest) to 1 (best); what it means is the encoder's.
    virtual void setEncodingQuality(float quality) = 0;
};
