// Small in-memory streams for the tests of the text sinks and readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NInputStream.h"
#include "NOutputStream.h"

N_DECLARE_CLASSNAME(MemoryOutputStream);
N_DECLARE_CLASSNAME(MemoryInputStream);

// Collects every write; can be told to fail from a given write on.
class MemoryOutputStream : public NInherits<MemoryOutputStream, NOutputStream, MemoryOutputStream_className> {
public:
    NResult writeSynchronous(const void* bytes, uint64_t length) override;
    void cancel() override {}

    std::string bytes;
    std::vector<std::string> writes;
    // Writes from this index on fail with `failure` and take nothing.
    size_t failFromWrite = SIZE_MAX;
    NResult failure = -1;
};

// Delivers the bytes given; a short read at
// the end gives -103 with the count that did arrive. Can be told to fail
// once it has delivered `failAt` bytes. The non-blocking primitives are not
// used by the readers under test.
class MemoryInputStream : public NInherits<MemoryInputStream, NInputStream, MemoryInputStream_className> {
public:
    explicit MemoryInputStream(std::string data) : m_data(std::move(data)) {}

    NResult readSynchronous(void* buffer, uint64_t length, uint64_t* count) override;
    NResult pollReadWithTimeout(double) override { return NResultNotImplemented; }
    NResult read(void*, uint64_t, uint64_t*) override { return NResultNotImplemented; }
    void cancel() override {}

    size_t failAt = SIZE_MAX;
    NResult failure = -2;
    int calls = 0;

private:
    std::string m_data;
    size_t m_position = 0;
};
