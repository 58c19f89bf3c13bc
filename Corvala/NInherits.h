// Class-identity templates. A class X with base class B is declared as
//
//     N_DECLARE_CLASSNAME(X);
//     class X : public NInherits<X, B, X_className> { ... };
//
// and a class that also implements interfaces M1, M2 as
//
//     class X : public NInheritsImplements2<X, B, M1, M2, X_className> { ... };
//
// An interface M (data-free, derived from MObject) is declared as
//
//     class M : public NMixin<M, M_className> { ... };
//
// and an interface that refines another as NInheritsMixin1<M, MBase, M_className>.
// Base-class constructors are inherited. Queries compare class-name
// addresses only, walking the base chain first and then the interfaces in
// declaration order.
#pragma once

#include "NObject.h"

template <class X, class Base, const char* Name> class NInherits : public Base {
public:
    static constexpr const char* kClassName = Name;
    using Base::Base;

    const char* className() const override { return Name; }
    void* queryClass(const char* name) override
    {
        if (name == Name)
            return static_cast<X*>(this);
        return Base::queryClass(name);
    }
};

// The members that exist both in the base class and in every interface
// sub-object; the class answers them with its base class's versions.
#define N_USE_BASE_MEMBERS(Base) \
    using Base::retain;          \
    using Base::release;         \
    using Base::retainCount;     \
    using Base::isEqual;         \
    using Base::hash;            \
    using Base::description;     \
    using Base::copy;            \
    using Base::mutableCopy;     \
    using Base::tCopy;           \
    using Base::mCopy;           \
    using Base::deleteThis;      \
    using Base::operator new;    \
    using Base::operator delete;

template <class X, class Base, class... Ms> class NInheritsImplementsN : public Base, public Ms... {
public:
    using Base::Base;
    N_USE_BASE_MEMBERS(Base)

    NObject* nobject() override { return static_cast<Base*>(this); }

protected:
    void* queryInterfaces(const char* name)
    {
        void* found = nullptr;
        // Each interface answers its own name (and those it refines) with its sub-object.
        ((found = found ? found : Ms::queryClass(name)), ...);
        return found;
    }
};

template <class X, class Base, const char* Name, class... Ms>
class NInheritsImplementsBase : public NInheritsImplementsN<X, Base, Ms...> {
    typedef NInheritsImplementsN<X, Base, Ms...> Super;

public:
    static constexpr const char* kClassName = Name;
    using Super::Super;

    const char* className() const override { return Name; }
    void* queryClass(const char* name) override
    {
        if (name == Name)
            return static_cast<X*>(this);
        if (void* found = Base::queryClass(name))
            return found;
        return Super::queryInterfaces(name);
    }
};

// Named classes (not aliases) so that a class can name its template base in
// its constructor's initialiser list.
template <class X, class Base, class M1, const char* Name>
class NInheritsImplements1 : public NInheritsImplementsBase<X, Base, Name, M1> {
public:
    using NInheritsImplementsBase<X, Base, Name, M1>::NInheritsImplementsBase;
};
template <class X, class Base, class M1, class M2, const char* Name>
class NInheritsImplements2 : public NInheritsImplementsBase<X, Base, Name, M1, M2> {
public:
    using NInheritsImplementsBase<X, Base, Name, M1, M2>::NInheritsImplementsBase;
};
template <class X, class Base, class M1, class M2, class M3, const char* Name>
class NInheritsImplements3 : public NInheritsImplementsBase<X, Base, Name, M1, M2, M3> {
public:
    using NInheritsImplementsBase<X, Base, Name, M1, M2, M3>::NInheritsImplementsBase;
};
template <class X, class Base, class M1, class M2, class M3, class M4, const char* Name>
class NInheritsImplements4 : public NInheritsImplementsBase<X, Base, Name, M1, M2, M3, M4> {
public:
    using NInheritsImplementsBase<X, Base, Name, M1, M2, M3, M4>::NInheritsImplementsBase;
};
template <class X, class Base, class M1, class M2, class M3, class M4, class M5, const char* Name>
class NInheritsImplements5 : public NInheritsImplementsBase<X, Base, Name, M1, M2, M3, M4, M5> {
public:
    using NInheritsImplementsBase<X, Base, Name, M1, M2, M3, M4, M5>::NInheritsImplementsBase;
};

// An interface: answers its own name and "MObject" with itself.
template <class M, const char* Name> class NMixin : public MObject {
public:
    static constexpr const char* kClassName = Name;

    const char* className() const override { return Name; }
    void* queryClass(const char* name) override
    {
        if (name == Name)
            return static_cast<M*>(this);
        if (name == MObject_className)
            return static_cast<MObject*>(this);
        return nullptr;
    }
};

// An interface that refines another interface.
template <class M, class MBase, const char* Name> class NInheritsMixin1 : public MBase {
public:
    static constexpr const char* kClassName = Name;

    const char* className() const override { return Name; }
    void* queryClass(const char* name) override
    {
        if (name == Name)
            return static_cast<M*>(this);
        return MBase::queryClass(name);
    }
};
