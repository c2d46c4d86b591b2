// The code page 950 conversions of StrUtils.h from the table the build made with its iconv
// (gfx/CodePageFormat.h): the same results, with no converter module loaded at run time.
#include "StrUtils.h"

#include <cstring>

#include "Exception.h"
#include "gfx/CodePageFormat.h"

// The table, generated into the library by the build.
extern const unsigned char CodePageData[];
extern const std::size_t CodePageDataSize;

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the code page table is little-endian");

uint32_t U32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The table, its header checked once; only the pages a text touches are ever read.
const uint8_t* Table() {
    static const uint8_t* const table = [] {
        using namespace codepagetable;
        const uint8_t* data = CodePageData;
        if (CodePageDataSize < EncodeOffset || std::memcmp(data, Magic, sizeof Magic) != 0 ||
            U32(data + 4) != Version || U32(data + 12) != CodePageDataSize ||
            (CodePageDataSize - EncodeOffset) / 8 != U32(data + 8))
            throw Exception(Msg::CodePageTableDamaged);
        return data;
    }();
    return table;
}

bool IsLead(uint8_t byte) {
    return byte >= codepagetable::FirstLead &&
           byte < codepagetable::FirstLead + codepagetable::LeadCount;
}

bool IsTrail(uint8_t byte) {
    return byte >= codepagetable::FirstTrail &&
           byte < codepagetable::FirstTrail + codepagetable::TrailCount;
}

// The bytes `code` is written as (one byte, or lead << 8 | trail); None without a form.
uint32_t Encode(const uint8_t* table, char32_t code) {
    using namespace codepagetable;
    const uint8_t* pairs = table + EncodeOffset;
    size_t low = 0, high = U32(table + 8);
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (U32(pairs + 8 * middle) < code)
            low = middle + 1;
        else
            high = middle;
    }
    return low < U32(table + 8) && U32(pairs + 8 * low) == code ? U32(pairs + 8 * low + 4) : None;
}

}  // namespace

void Cp950ToUnicode(const AnsiString& text, std::u32string& codes) {
    using namespace codepagetable;
    const uint8_t* table = Table();
    codes.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const uint8_t byte = bytes[i];
        if (IsLead(byte) && i + 1 < size && IsTrail(bytes[i + 1])) {
            const uint32_t code =
                U32(table + DoubleOffset +
                    4 * ((byte - FirstLead) * TrailCount + (bytes[i + 1] - FirstTrail)));
            if (code != None) {
                codes.push_back(code);
                i += 2;
                continue;
            }
        }
        // A lead byte without a valid trail stands for itself, and the byte after it is
        // decoded on its own.
        const uint32_t code = U32(table + SingleOffset + 4 * byte);
        codes.push_back(code != None ? code : 0xFFFD);
        ++i;
    }
}

AnsiString Utf16ToCp950(const std::u16string& text) {
    const uint8_t* table = Table();
    AnsiString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // Surrogate pairs join here; a lone surrogate has no form and becomes '?'.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        const uint32_t bytes =
            code >= 0xD800 && code < 0xE000 ? codepagetable::None : Encode(table, code);
        if (bytes == codepagetable::None)
            out += '?';
        else if (bytes > 0xFF)
            out += {static_cast<char>(bytes >> 8), static_cast<char>(bytes)};
        else
            out += static_cast<char>(bytes);
    }
    return out;
}
