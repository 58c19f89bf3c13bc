// A selector that takes arguments and answers a value. The arrays take one
// as a comparator (NSelectorMethodReturns<long long, NObject*, NObject*>:
// negative when a orders before b, 0 when equal, positive otherwise) or as
// a predicate (NSelectorMethodReturns<bool, NObject*>). It has no class
// identity of its own.
#pragma once

#include "NSelectorBase.h"

template <class R, class... Args> class NSelectorMethodReturns : public NSelectorBase {
public:
    virtual R perform(Args... args) = 0;
};
