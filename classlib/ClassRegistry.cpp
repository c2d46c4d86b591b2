/*
 * Maps class names to factories in one table built on first use, so registration during static
 * initialization works.
 */
#include "ClassRegistry.h"

#include <map>

namespace {
std::map<AnsiString, TComponentFactory>& Registry() {
    static std::map<AnsiString, TComponentFactory> registry;
    return registry;
}
}  // namespace

void RegisterComponentClass(const AnsiString& className, TComponentFactory factory) {
    // A name registered twice keeps the later factory.
    Registry()[className] = std::move(factory);
}

const TComponentFactory* FindComponentClass(const AnsiString& className) {
    auto found = Registry().find(className);
    return found == Registry().end() ? nullptr : &found->second;
}
