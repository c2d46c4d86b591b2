// The published members of a form class, by name: the fields the form reader fills with
// the components it creates and the handlers it binds to events. A form class lists them
// once, in its own source, as its type information.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Component.h"

template <class T>
class TPublished {
public:
    struct Member {
        const char* Name;
        std::function<bool(T&, TComponent*)> BindField;  // set for fields
        std::function<std::any(T&)> MakeHandler;         // set for methods
    };

    TPublished(const char* className, std::initializer_list<Member> members)
        : className_(className), members_(members) {}

    const AnsiString& ClassName() const { return className_; }

    // Stores the component in the field of that name. False when the field's type does not
    // fit the component; true when there is no such field (the component stays unnamed there).
    bool BindField(T& self, const AnsiString& name, TComponent* component) const {
        for (const Member& member : members_)
            if (member.BindField && name == member.Name)
                return member.BindField(self, component);
        return true;
    }

    // The handler of that name bound to `self`, as a std::function; empty when there is none.
    std::any FindMethod(T& self, const AnsiString& name) const {
        for (const Member& member : members_)
            if (member.MakeHandler && name == member.Name)
                return member.MakeHandler(self);
        return {};
    }

private:
    AnsiString className_;
    std::vector<Member> members_;
};

template <class T, class C>
typename TPublished<T>::Member PublishedField(const char* name, C* T::*field) {
    return {name,
            [field](T& self, TComponent* component) {
                C* typed = dynamic_cast<C*>(component);
                if (!typed)
                    return false;
                self.*field = typed;
                return true;
            },
            nullptr};
}

template <class T, class... Args>
typename TPublished<T>::Member PublishedMethod(const char* name, void (T::*method)(Args...)) {
    return {name, nullptr,
            [method](T& self) -> std::any {
                T* object = &self;
                return std::function<void(Args...)>([object, method](Args... args) {
                    (object->*method)(std::forward<Args>(args)...);
                });
            }};
}
