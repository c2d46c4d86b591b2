// Component classes the form reader can create, by class name.
#pragma once

#include <functional>

#include "Component.h"

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

void RegisterComponentClass(const AnsiString& className, TComponentFactory factory);
// Null when no class of that name is registered.
const TComponentFactory* FindComponentClass(const AnsiString& className);

template <class T>
void RegisterComponentClass(const AnsiString& className) {
    RegisterComponentClass(
        className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
