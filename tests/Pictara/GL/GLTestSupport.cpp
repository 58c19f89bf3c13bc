/*
 * Backs the engine tests with an object that records what it is given, a way to make fresh bitmaps
 * dirty, and pixel reading. Values reach a probe by property key; the last one is kept for lookup
 * and each one is added to a history, which the float readers turn into plain numbers. The bitmap
 * part swaps the creator in the class factory for its lifetime, so it acts on bitmaps the factory
 * makes meanwhile.
 */
#include "GLTestSupport.h"

#include <cstring>

#include "NArray.h"
#include "NBitmapQuartz.h"

namespace gltest {

N_DEFINE_CLASSNAME(Probe);
N_DEFINE_CLASSNAME(FakeClock);

bool Probe::setValueForProp(NObject* value, int key)
{
    if (key < 1 || key > kLastKey)
        return NGLObject::setValueForProp(value, key);
    // The old children are let go before the new ones are claimed, so a probe in both lists ends
    // up with this parent. In the other order it would lose it. The lists may hold only probes.
    if (key == NGLSubObjectsPropKey) {
        if (NArray* old = NQueryClass<NArray>(m_values[key].get())) {
            for (uint64_t i = 0; i < old->count(); ++i)
                NQueryClass<Probe>(old->objectAtIndexNR(i))->m_parent = nullptr;
        }
        if (NArray* children = NQueryClass<NArray>(value)) {
            for (uint64_t i = 0; i < children->count(); ++i)
                NQueryClass<Probe>(children->objectAtIndexNR(i))->m_parent = this;
        }
    }
    m_values[key] = value;
    // Null values are recorded too, so clearing a key shows in the history.
    m_history[key].push_back(NSmartPtr<NObject>(value));
    return true;
}

NSmartPtr<NObject> Probe::getValueForProp(int key) const
{
    if (key < 1 || key > kLastKey)
        return NGLObject::getValueForProp(key);
    auto found = m_values.find(key);
    return found == m_values.end() ? NSmartPtr<NObject>() : found->second;
}

NObject* Probe::stored(int key) const
{
    auto found = m_values.find(key);
    return found == m_values.end() ? nullptr : found->second.get();
}

// Answers -1 when the key holds nothing or something other than a number, so tests should not
// store -1 themselves.
float Probe::storedFloat(int key) const
{
    NNumber* value = NQueryClass<NNumber>(stored(key));
    return value ? value->floatValue() : -1.0f;
}

std::vector<float> Probe::floatHistory(int key)
{
    std::vector<float> values;
    for (const NSmartPtr<NObject>& value : m_history[key]) {
        NNumber* n = NQueryClass<NNumber>(value.get());
        values.push_back(n ? n->floatValue() : -1.0f);
    }
    return values;
}

namespace {

class GarbageBitmap : public NBitmapQuartz {
public:
    // Fills after the base class has sized the pixels, on each call, so a resize leaves garbage as
    // well. Rows are touched only between lock and unlock.
    void setSize(NIntSize size) override
    {
        NBitmapQuartz::setSize(size);
        lock();
        for (int64_t y = 0; y < size.height; ++y)
            memset(row(y), 0xA5, size_t(size.width * bytesPerPixel()));
        unlock();
    }
};

NObject* makeGarbageBitmap() { return new GarbageBitmap(); }

} // namespace

// The present creator is looked up before the body replaces it; the destructor needs it to undo
// the swap.
GarbageBitmaps::GarbageBitmaps() : m_registered(NClassFactoryFindCreator(NBitmapQuartz_className))
{
    NClassFactoryRegisterCreator(NBitmapQuartz_className, makeGarbageBitmap);
}

GarbageBitmaps::~GarbageBitmaps() { NClassFactoryRegisterCreator(NBitmapQuartz_className, m_registered); }

uint32_t argbAt(NBitmap* bitmap, int64_t x, int64_t y)
{
    bitmap->lock();
    // Bytes lie as blue, green, red, alpha: 0, 0, 255, 255 reads as 0xFFFF0000.
    const uint8_t* p = static_cast<const uint8_t*>(bitmap->row(y)) + 4 * x;
    uint32_t argb = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    bitmap->unlock();
    return argb;
}

int64_t pixelsOtherThan(NBitmap* bitmap, uint32_t argb)
{
    NIntSize size = bitmap->size();
    int64_t count = 0;
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            count += argbAt(bitmap, x, y) != argb;
    return count;
}

} // namespace gltest
