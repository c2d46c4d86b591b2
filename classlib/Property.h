// Properties in the style of the class library: `Label1->Top = 10;` calls the setter and
// reading `Label1->Top` calls the getter, so moving a control repaints it as a side effect.
#pragma once

#include <type_traits>

template <class T, class Owner, auto Getter, auto Setter>
class TProperty {
public:
    explicit TProperty(Owner* owner) : owner_(owner) {}
    TProperty(const TProperty&) = delete;

    operator T() const { return (owner_->*Getter)(); }
    T operator()() const { return (owner_->*Getter)(); }
    TProperty& operator=(const T& value) {
        (owner_->*Setter)(value);
        return *this;
    }
    TProperty& operator=(const TProperty& other) { return *this = other(); }
    TProperty& operator+=(const T& value) { return *this = (*this)() + value; }
    TProperty& operator-=(const T& value) { return *this = (*this)() - value; }

    template <class U = T, std::enable_if_t<std::is_pointer_v<U>, int> = 0>
    U operator->() const {
        return (*this)();
    }

private:
    Owner* owner_;
};

template <class T, class Owner, auto Getter>
class TReadOnlyProperty {
public:
    explicit TReadOnlyProperty(Owner* owner) : owner_(owner) {}
    TReadOnlyProperty(const TReadOnlyProperty&) = delete;
    TReadOnlyProperty& operator=(const TReadOnlyProperty&) = delete;

    operator T() const { return (owner_->*Getter)(); }
    T operator()() const { return (owner_->*Getter)(); }

    template <class U = T, std::enable_if_t<std::is_pointer_v<U>, int> = 0>
    U operator->() const {
        return (*this)();
    }

private:
    Owner* owner_;
};

// Declares a property member named Name of the enclosing class Owner.
#define PROPERTY(Type, Name, Owner, Getter, Setter)               \
    TProperty<Type, Owner, &Owner::Getter, &Owner::Setter> Name { \
        this                                                      \
    }
#define READONLY_PROPERTY(Type, Name, Owner, Getter)      \
    TReadOnlyProperty<Type, Owner, &Owner::Getter> Name { \
        this                                              \
    }
