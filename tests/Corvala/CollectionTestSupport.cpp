/*
 * Builds arrays of TestValue objects from plain integers and reads them back as integers, so tests
 * can compare whole collections as vectors. The comparator and the predicate unwrap their objects
 * through the same valueOf.
 */
#include "CollectionTestSupport.h"

#include "TestSupport.h"

N_DEFINE_CLASSNAME(TestValue);

// Shared by the whole process and not reset here, so a test needs a starting point of its own.
int TestValue::s_destroyed = 0;

NSmartPtr<NString> TestValue::description() { return NString::stringWithFormat("%lld", (long long)m_value); }

NSmartPtr<NArray::Comparator> ascendingComparator(int* calls)
{
    // The selector keeps the bare pointer, so the counter must outlive it; null turns counting
    // off.
    return NNew<FunctionSelector<long long, NObject*, NObject*>>([calls](NObject* a, NObject* b) -> long long {
        if (calls)
            ++*calls;
        int64_t x = valueOf(a), y = valueOf(b);
        // Comparing instead of subtracting keeps the sign right where x - y would overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    });
}

NSmartPtr<NArray::Predicate> predicate(std::function<bool(int64_t)> accept)
{
    return NNew<FunctionSelector<bool, NObject*>>([accept](NObject* object) { return accept(valueOf(object)); });
}

NSmartPtr<NMutableArray> testArray(const std::vector<int64_t>& values)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (int64_t value : values)
        array->addObject(TestValue::make(value));
    return array;
}

NSmartPtr<NMutableArray> testArray(std::initializer_list<int64_t> values)
{
    // The explicit vector selects the other overload; passing the list itself would call this
    // function again without end.
    return testArray(std::vector<int64_t>(values));
}

int64_t valueOf(NObject* object)
{
    TestValue* value = NQueryClass<TestValue>(object);
    return value ? value->value() : -1;
}

std::vector<int64_t> valuesOf(NArray* array)
{
    std::vector<int64_t> values;
    for (uint64_t i = 0; i < array->count(); ++i)
        values.push_back(valueOf(array->objectAtIndexNR(i)));
    return values;
}

std::string describe(NObject* object) { return testsupport::utf8(object->description()); }
