// Bound calls: a target and an operation on it, with or without argument
// values bound in advance, and the multicast callback built on them.
//
// The "foreign" kinds (NObjcSelectorBase and relatives) call a
// std::function instead of a member of a foundation object. They carry an
// explicit identity token (the foreign target) so that a callback can be
// disconnected by target; the function keeps whatever it calls alive by its
// own means (for instance by capturing a std::shared_ptr).
#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "NInherits.h"
#include "NRunLoop.h"
#include "NSelectorBase.h"
#include "NSelectorMethodReturns.h"

N_DECLARE_CLASSNAME(NSelector);
N_DECLARE_CLASSNAME(NSelectorWithTarget);

// A call with nothing left to supply.
class NSelector : public NInherits<NSelector, NSelectorBase, NSelector_className> {
public:
    virtual void perform() = 0;
};

class NSelectorWithTarget : public NInherits<NSelectorWithTarget, NSelector, NSelectorWithTarget_className> {
public:
    explicit NSelectorWithTarget(NObject* target) : m_target(target) {}
    bool targetIsEqual(const void* target) override { return target == static_cast<const void*>(m_target); }
    void retainTarget() override { m_target->retain(); }
    void releaseTarget() override { m_target->release(); }
    NObject* target() const { return m_target; }

protected:
    NObject* m_target; // not retained
};

template <class T> class NSelector0 : public NSelectorWithTarget {
public:
    typedef void (T::*Method)();
    NSelector0(T* target, Method method) : NSelectorWithTarget(target), m_method(method) {}
    void perform() override { (static_cast<T*>(m_target)->*m_method)(); }

private:
    Method m_method;
};

// A member function with its argument values bound. Values are stored as
// copies (a smart pointer is retained while the selector holds it), so the
// selector may run after the caller's values are gone.
template <class T, class... Args> class NSelectorT : public NSelectorWithTarget {
public:
    typedef void (T::*Method)(Args...);
    template <class... Values>
    NSelectorT(T* target, Method method, Values&&... values)
        : NSelectorWithTarget(target), m_method(method), m_values(std::forward<Values>(values)...)
    {
    }
    void perform() override
    {
        std::apply([this](auto&... values) { (static_cast<T*>(m_target)->*m_method)(values...); }, m_values);
    }

private:
    Method m_method;
    std::tuple<std::decay_t<Args>...> m_values;
};

// A call that still takes its arguments.
template <class... Args> class NSelectorMethod : public NSelectorBase {
public:
    virtual void perform(Args... args) = 0;
    // A new zero-argument selector binding the same target and operation to these values.
    virtual NSmartPtr<NSelector> selector(Args... args) = 0;
};

template <class T, class... Args> class NSpecificSelectorMethod : public NSelectorMethod<Args...> {
public:
    typedef void (T::*Method)(Args...);
    NSpecificSelectorMethod(T* target, Method method) : m_target(target), m_method(method) {}
    bool targetIsEqual(const void* target) override { return target == static_cast<const void*>(m_target); }
    void retainTarget() override { m_target->retain(); }
    void releaseTarget() override { m_target->release(); }
    void perform(Args... args) override { (m_target->*m_method)(args...); }
    NSmartPtr<NSelector> selector(Args... args) override
    {
        return NSmartPtr<NSelector>(new NSelectorT<T, Args...>(m_target, m_method, args...));
    }

protected:
    T* m_target; // not retained
    Method m_method;
};

// Like NSpecificSelectorMethod, but each call runs later on the thread of a
// run loop (retained), or on the main thread when the run loop is null.
template <class T, class... Args> class NSpecificSelectorThreadMethod : public NSpecificSelectorMethod<T, Args...> {
public:
    typedef typename NSpecificSelectorMethod<T, Args...>::Method Method;
    NSpecificSelectorThreadMethod(T* target, Method method, NRunLoop* runLoop = nullptr)
        : NSpecificSelectorMethod<T, Args...>(target, method), m_runLoop(runLoop)
    {
    }
    void perform(Args... args) override
    {
        NSmartPtr<NSelector> bound = this->selector(args...);
        NObject::performSelector(bound, m_runLoop.get(), false);
    }

private:
    NSmartPtr<NRunLoop> m_runLoop;
};

// ------------------------------------------------------------ foreign kinds

// The identity of a foreign target: the token, held either plainly or, between
// retainTarget and releaseTarget, as the retained target.
struct NForeignTarget {
    const void* target;
    const void* retainedTarget;

    explicit NForeignTarget(const void* token) : target(token), retainedTarget(nullptr) {}
    const void* current() const { return target ? target : retainedTarget; }
    bool isEqual(const void* token) const { return token == current(); }
    void retain()
    {
        retainedTarget = target;
        target = nullptr;
    }
    void release()
    {
        target = retainedTarget;
        retainedTarget = nullptr;
    }
};

class NObjcSelectorBase : public NSelector {
public:
    explicit NObjcSelectorBase(const void* target) : m_foreign(target) {}
    bool targetIsEqual(const void* target) override { return m_foreign.isEqual(target); }
    void retainTarget() override { m_foreign.retain(); }
    void releaseTarget() override { m_foreign.release(); }

protected:
    NForeignTarget m_foreign;
};

template <class... Args> class NObjCSelector : public NObjcSelectorBase {
public:
    template <class... Values>
    NObjCSelector(const void* target, std::function<void(Args...)> function, Values&&... values)
        : NObjcSelectorBase(target), m_function(std::move(function)), m_values(std::forward<Values>(values)...)
    {
    }
    void perform() override
    {
        std::apply([this](auto&... values) { m_function(values...); }, m_values);
    }

private:
    std::function<void(Args...)> m_function;
    std::tuple<std::decay_t<Args>...> m_values;
};

template <class... Args> class NObjCSelectorMethod : public NSelectorMethod<Args...> {
public:
    NObjCSelectorMethod(const void* target, std::function<void(Args...)> function)
        : m_foreign(target), m_function(std::move(function))
    {
    }
    bool targetIsEqual(const void* target) override { return m_foreign.isEqual(target); }
    void retainTarget() override { m_foreign.retain(); }
    void releaseTarget() override { m_foreign.release(); }
    void perform(Args... args) override { m_function(args...); }
    NSmartPtr<NSelector> selector(Args... args) override
    {
        return NSmartPtr<NSelector>(new NObjCSelector<Args...>(m_foreign.current(), m_function, args...));
    }

protected:
    NForeignTarget m_foreign;
    std::function<void(Args...)> m_function;
};

// Like NObjCSelectorMethod, but each call runs later on the main thread.
template <class... Args> class NObjCSelectorMainThreadMethod : public NObjCSelectorMethod<Args...> {
public:
    using NObjCSelectorMethod<Args...>::NObjCSelectorMethod;
    void perform(Args... args) override
    {
        NSmartPtr<NSelector> bound = this->selector(args...);
        NObject::performSelectorOnMainThread(bound, false);
    }
};
