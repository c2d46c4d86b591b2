// Resources carried inside the executable: raw data, the string table, icons.
// The build embeds them as tables of bytes that register themselves at start-up;
// lookups search the most recently registered table first, so a test can lay its
// own resources over the program's.
#pragma once

#include <cstddef>
#include <string>

struct TResourceEntry {
    const char* Type;   // "RCDATA", "STRING", "ICON", "GROUP_ICON"
    const char* Name;   // a name ("TFORM1", "MAINICON") or a decimal id ("1")
    unsigned Language;  // 0 for language neutral, 1028 for Chinese (Taiwan)
    const unsigned char* Data;
    size_t Size;
};

struct TResourceData {
    const unsigned char* Data = nullptr;
    size_t Size = 0;
    explicit operator bool() const { return Data != nullptr; }
};

// Registers a table; returns true so it can initialize a static.
bool RegisterResources(const TResourceEntry* table, size_t count);
void UnregisterResources(const TResourceEntry* table);

// Finds a resource by type and name, whatever its language. Empty when missing. On Windows
// the executable's own resources (compiled in by windres) are searched after the tables.
TResourceData FindResourceData(const std::string& type, const std::string& name);

#ifdef _WIN32
// The executable's resource of that type and name, through FindResource and LoadResource.
TResourceData FindModuleResource(const std::string& type, const std::string& name);
#endif
