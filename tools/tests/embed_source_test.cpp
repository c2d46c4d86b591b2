// Checks the source embedres writes by compiling one: the build generates
// embedded_samples.cpp from known files and links it into this test, and the
// registration lands in the stand-in RegisterResources below.
#include "EmbedSource.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "FileIO.h"
#include "Resources.h"
#include "SaverIcon.h"

namespace {

struct Registration {
    const TResourceEntry* Table;
    size_t Count;
};

// The vector is a function-local static, so the first call constructs it. The generated source may
// register its table during static initialization in another translation unit, where the order
// against a namespace-scope vector would be unspecified.
std::vector<Registration>& Registrations() {
    static std::vector<Registration> registrations;  // filled before main runs
    return registrations;
}

}  // namespace

bool RegisterResources(const TResourceEntry* table, size_t count) {
    Registrations().push_back({table, count});
    return true;
}

namespace tools::test {
namespace {

Bytes EntryBytes(const TResourceEntry& entry) {
    return Bytes(entry.Data, entry.Data + entry.Size);
}

TEST(EmbedSourceTest, GeneratedSourceRegistersEveryFileOnce) {
    // Both checks are ASSERTs because the code below indexes the first registration and four table
    // entries.
    ASSERT_EQ(Registrations().size(), 1u);
    ASSERT_EQ(Registrations()[0].Count, 4u);
    const TResourceEntry* table = Registrations()[0].Table;

    struct Expected {
        std::string Type, Name;
        unsigned Language;
        Bytes Data;
    };
    // Row i is compared with table[i], so the order here is part of the expectation. The rows
    // cover a numeric name kept as text, the 16-bit maximum 65535 as language, data of size zero,
    // and a name whose quotes and backslash need escaping.
    const Expected expected[] = {
        {"RCDATA", "HELLO", 0, ReadFileBytes(TOOLS_TEST_DATA_DIR "/hello.txt")},
        {"ICON", "7", 1028, EncodeIconImage(DrawSaverIcon())},
        {"EMPTY", "nothing", 65535, {}},
        {"ODD", "a \"quoted\" \\name", 1, ReadFileBytes(TOOLS_TEST_DATA_DIR "/hello.txt")},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].Type);
        EXPECT_STREQ(table[i].Type, expected[i].Type.c_str());
        EXPECT_STREQ(table[i].Name, expected[i].Name.c_str());
        EXPECT_EQ(table[i].Language, expected[i].Language);
        EXPECT_EQ(table[i].Size, expected[i].Data.size());
        EXPECT_EQ(EntryBytes(table[i]), expected[i].Data);
        // The data of each entry, the empty one included, must start at a multiple of 8.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table[i].Data) % 8, 0u);
    }
}

TEST(EmbedSourceTest, RejectsNamesThatCannotBeCxxLiterals) {
    // The first case is a list without resources. Each other case spoils one string and keeps the
    // rest valid, so only that string can cause the exception.
    const std::vector<EmbeddedResource> cases[] = {
        {},
        {{"", "NAME", 0, {1}}},
        {{"RCDATA", "", 0, {1}}},
        {{"RCDATA", "line\nbreak", 0, {1}}},
        {{"RCDATA", "caf\xC3\xA9", 0, {1}}},
    };
    for (const auto& resources : cases)
        EXPECT_THROW(GenerateEmbedSource(resources), std::invalid_argument);
}

}  // namespace
}  // namespace tools::test
