// An output stream that appends to a growable byte buffer. It takes no
// lock: its owner writes from one thread at a time.
#pragma once

#include "NMutableData.h"
#include "NOutputStream.h"

N_DECLARE_CLASSNAME(NDataOutputStream);

class NDataOutputStream : public NInherits<NDataOutputStream, NOutputStream, NDataOutputStream_className> {
public:
    // Retains the buffer for the stream's whole life.
    explicit NDataOutputStream(NMutableData* data);

    // Appends the bytes; always 0.
    NResult writeSynchronous(const void* bytes, uint64_t length) override;

private:
    NSmartPtr<NMutableData> m_data;
};
