// Objects and selectors shared by the collection tests.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "NHash.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(TestValue);

// A value object: equal by value, hashing to a chosen hash (the value by
// default), described by its value. The tag tells equal objects apart.
class TestValue : public NInherits<TestValue, NObject, TestValue_className> {
public:
    TestValue(int64_t value, uint64_t hash, int tag) : m_value(value), m_hash(hash), m_tag(tag) {}
    ~TestValue() override { ++s_destroyed; }

    static NSmartPtr<TestValue> make(int64_t value, int tag = 0)
    {
        return NNew<TestValue>(value, uint64_t(value), tag);
    }
    static NSmartPtr<TestValue> withHash(int64_t value, uint64_t hash, int tag = 0)
    {
        return NNew<TestValue>(value, hash, tag);
    }

    bool isEqual(NObject* other) override
    {
        TestValue* value = NQueryClass<TestValue>(other);
        return value && value->m_value == m_value;
    }
    uint64_t hash() override { return m_hash; }
    NSmartPtr<NString> description() override;

    int64_t value() const { return m_value; }
    int tag() const { return m_tag; }

    static int s_destroyed;

private:
    int64_t m_value;
    uint64_t m_hash;
    int m_tag;
};

// Selectors over plain functions.
template <class R, class... Args> class FunctionSelector : public NSelectorMethodReturns<R, Args...> {
public:
    explicit FunctionSelector(std::function<R(Args...)> function) : m_function(std::move(function)) {}
    R perform(Args... args) override { return m_function(args...); }

private:
    std::function<R(Args...)> m_function;
};

// Orders TestValues by value, counting its calls.
NSmartPtr<NArray::Comparator> ascendingComparator(int* calls = nullptr);
NSmartPtr<NArray::Predicate> predicate(std::function<bool(int64_t)> accept);

// An array of TestValues, and the values of an array (-1 for an element
// that is not a TestValue).
NSmartPtr<NMutableArray> testArray(std::initializer_list<int64_t> values);
NSmartPtr<NMutableArray> testArray(const std::vector<int64_t>& values);
std::vector<int64_t> valuesOf(NArray* array);
int64_t valueOf(NObject* object);

// The n-th hash (from 0 up) that a table of 16 buckets puts in the given
// bucket, and so a table of 8 too for buckets below 8. Tables place hashes
// by the process's key, so the hashes differ from run to run.
inline uint64_t hashInBucket(uint64_t bucket, int nth = 0)
{
    for (uint64_t hash = 0;; ++hash) {
        if (NHashBucket(hash, 16) == bucket && nth-- == 0)
            return hash;
    }
}

// The UTF-8 text of an object's description.
std::string describe(NObject* object);
