/*
 * Turns stream writes into appends on one retained buffer and adds each length to the stream's
 * written-byte count.
 */
#include "NDataOutputStream.h"

#include "NDebug.h"

N_DEFINE_CLASSNAME(NDataOutputStream);

NDataOutputStream::NDataOutputStream(NMutableData* data) : m_data(data) { NParameterAssert(data); }

NResult NDataOutputStream::writeSynchronous(const void* bytes, uint64_t length)
{
    m_data->appendBytes(bytes, length);
    addBytesWritten(length);
    return 0;
}
