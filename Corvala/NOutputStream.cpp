/*
 * Builds file and memory output streams and holds the bookkeeping they inherit. The factories pick
 * the concrete class; addBytesWritten is how a subclass feeds the total that totalBytesWritten
 * reads under the same lock.
 */
#include "NOutputStream.h"

#include "NDataOutputStream.h"
#include "NFileOutputStream.h"

N_DEFINE_CLASSNAME(NOutputStream);

NOutputStream::NOutputStream() : m_cancelled(false), m_bytesWritten(0), m_writeTimeout(60.0) {}

NSmartPtr<NOutputStream> NOutputStream::outputStreamWithFile(NString* path)
{
    NSmartPtr<NOutputStream> stream;
    // The result code is dropped: after a failure `stream` is still null, and that null is the
    // answer.
    openOutputStreamWithFile(path, stream);
    return stream;
}

NResult NOutputStream::openOutputStreamWithFile(NString* path, NSmartPtr<NOutputStream>& out)
{
    NSmartPtr<NFileOutputStream> stream = NFileOutputStream::stream();
    NResult result = stream->setFile(path);
    // Any result from zero up counts as opened.
    if (result >= 0)
        out = stream;
    return result;
}

NSmartPtr<NOutputStream> NOutputStream::outputStreamWithMutableData(NMutableData* data)
{
    if (!data)
        return nullptr;
    return NNew<NDataOutputStream>(data);
}

void NOutputStream::cancel()
{
    NMutexLocker lock(m_mutex);
    m_cancelled = true;
}

void NOutputStream::setWriteTimeout(double seconds)
{
    NMutexLocker lock(m_mutex);
    m_writeTimeout = seconds;
}

uint64_t NOutputStream::totalBytesWritten()
{
    NMutexLocker lock(m_mutex);
    return m_bytesWritten;
}

void NOutputStream::addBytesWritten(uint64_t count)
{
    NMutexLocker lock(m_mutex);
    m_bytesWritten += count;
}
