// The executable's own resources on Windows, as windres compiled them in
// (the program's resource script).
#include "Resources.h"

#include <windows.h>

#include <cstdlib>

namespace {

// The resource types by the names the library uses for them.
LPCWSTR TypeId(const std::string& type) {
    if (type == "RCDATA")
        return MAKEINTRESOURCEW(10);
    if (type == "STRING")
        return MAKEINTRESOURCEW(6);
    if (type == "ICON")
        return MAKEINTRESOURCEW(3);
    if (type == "GROUP_ICON")
        return MAKEINTRESOURCEW(14);
    return nullptr;
}

}  // namespace

TResourceData FindModuleResource(const std::string& type, const std::string& name) {
    LPCWSTR typeId = TypeId(type);
    if (!typeId || name.empty())
        return {};
    // A decimal name is a numeric id, as in the Linux tables; any other is a name, which
    // Windows compares without regard to case.
    std::wstring wideName(name.begin(), name.end());
    LPCWSTR nameId = wideName.c_str();
    char* end = nullptr;
    const unsigned long id = std::strtoul(name.c_str(), &end, 10);
    if (*end == '\0' && id > 0 && id <= 0xFFFF)
        nameId = MAKEINTRESOURCEW(id);
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, nameId, typeId);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return {};
    // Loaded resources stay mapped with the executable for as long as it runs.
    return {static_cast<const unsigned char*>(data), SizeofResource(module, found)};
}
