/*
 * Keeps a process-wide list of resource tables, with one mutex guarding registration, removal and
 * lookup. Lookups walk the list from the newest table back, and within a table the lowest matching
 * index wins.
 */
#include "Resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
struct Table {
    const TResourceEntry* Entries;
    size_t Count;
};
// A function-local static is built on first use, so tables can register during static
// initialization whatever the order of source files.
std::mutex& TablesLock() {
    static std::mutex lock;
    return lock;
}
std::vector<Table>& Tables() {
    static std::vector<Table> tables;
    return tables;
}
}  // namespace

bool RegisterResources(const TResourceEntry* table, size_t count) {
    std::lock_guard<std::mutex> guard(TablesLock());
    // Only the pointer is kept, so the entries must stay alive until they are unregistered.
    Tables().push_back({table, count});
    return true;
}

void UnregisterResources(const TResourceEntry* table) {
    std::lock_guard<std::mutex> guard(TablesLock());
    auto& tables = Tables();
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [&](const Table& t) { return t.Entries == table; }),
                 tables.end());
}

TResourceData FindResourceData(const std::string& type, const std::string& name) {
    std::lock_guard<std::mutex> guard(TablesLock());
    const auto& tables = Tables();
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        for (size_t i = 0; i < table->Count; ++i) {
            const TResourceEntry& entry = table->Entries[i];
            if (type == entry.Type && name == entry.Name)
                return {entry.Data, entry.Size};
        }
    }
#ifdef _WIN32
    return FindModuleResource(type, name);
#else
    return {};
#endif
}
