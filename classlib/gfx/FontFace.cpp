/*
 * Serves bitmap glyphs straight out of a table linked into the program; a face holds pointers into
 * that table and copies none of it. ForHeight is the way in: the first call has Strikes check the
 * table's header and build the faces, which then live until the program ends. Drawing and
 * measuring go through Glyph, which asks Find for an index and Record for the fields behind it.
 * Find's answer for an absent code, count_, is also the index of the missing-glyph record, so a
 * look-up needs no separate failure path.
 */
#include "gfx/FontFace.h"

#include <cstdlib>
#include <cstring>

#include "Exception.h"
#include "gfx/GlyphTableFormat.h"

// The table, generated into the library by the build.
extern const unsigned char GlyphTableData[];
extern const std::size_t GlyphTableDataSize;

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the glyph table is little-endian");

// Copies the bytes instead of casting the pointer, so `at` may have any alignment.
uint32_t U32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int16_t I16(const uint8_t* at) {
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

[[noreturn]] void Damaged() {
    throw Exception(Msg::GlyphTableDamaged);
}

}  // namespace

TFontFace::TFontFace(const uint8_t* table, size_t size, size_t strike) {
    using namespace glyphtable;
    const uint8_t* entry = table + HeaderSize + strike * StrikeSize;
    ascent_ = I16(entry);
    lineHeight_ = I16(entry + 2);
    count_ = U32(entry + 4);
    const uint64_t codes = U32(entry + 8);
    const uint64_t records = U32(entry + 12);
    const uint64_t bits = U32(entry + 16);
    // The sums are 64-bit so that large counts or offsets cannot wrap past the check. One record
    // more than there are codes is required: with 2 codes, records 0 and 1 are theirs and record 2
    // is the missing glyph.
    if (codes + 4 * uint64_t{count_} > records ||
        records + RecordSize * (uint64_t{count_} + 1) > bits || bits > size)
        Damaged();
    codes_ = table + codes;
    records_ = table + records;
    bits_ = table + bits;
}

const std::vector<TFontFace>& TFontFace::Strikes() {
    static const std::vector<TFontFace> strikes = [] {
        using namespace glyphtable;
        const uint8_t* table = GlyphTableData;
        const size_t size = GlyphTableDataSize;
        // The size test comes first: it guards the header reads after it and keeps `size -
        // HeaderSize` below from wrapping.
        if (size < HeaderSize || std::memcmp(table, Magic, sizeof Magic) != 0 ||
            U32(table + 4) != Version || U32(table + 12) != size)
            Damaged();
        const uint32_t count = U32(table + 8);
        if (count == 0 || count > (size - HeaderSize) / StrikeSize)
            Damaged();
        std::vector<TFontFace> read;
        for (uint32_t i = 0; i < count; ++i)
            read.push_back(TFontFace(table, size, i));
        return read;
    }();
    return strikes;
}

const TFontFace& TFontFace::ForHeight(int height) {
    const std::vector<TFontFace>& faces = Strikes();
    const TFontFace* best = nullptr;
    int bestDistance = 0;
    // On a tie the earlier strike wins: for height -13, ascents 12 and 14 are both 1 away, and the
    // first in the table is kept.
    for (const TFontFace& face : faces) {
        const int size = height < 0 ? face.ascent_ : face.lineHeight_;
        const int distance = std::abs(size - std::abs(height));
        if (!best || distance < bestDistance) {
            best = &face;
            bestDistance = distance;
        }
    }
    // Never null, because Strikes rejects a table without strikes.
    return *best;
}

char32_t TFontFace::CodeAt(size_t index) const {
    return static_cast<char32_t>(U32(codes_ + 4 * index));
}

size_t TFontFace::Find(char32_t code) const {
    size_t low = 0;
    size_t high = count_;
    // Codes before `low` are less than `code`, those from `high` on are not. Among 10, 20, 30,
    // looking for 25 ends at index 2, which holds 30, so the result is 3, the count.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (CodeAt(middle) < code)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count_ && CodeAt(low) == code ? low : count_;
}

TGlyph TFontFace::Record(size_t index) const {
    const uint8_t* record = records_ + glyphtable::RecordSize * index;
    TGlyph glyph;
    glyph.Bits = bits_ + U32(record);
    glyph.Width = record[4];
    glyph.Height = record[5];
    // Signed, unlike the width and height: byte 0xFF is -1 here.
    glyph.Left = static_cast<int8_t>(record[6]);
    glyph.Top = static_cast<int8_t>(record[7]);
    glyph.Advance = static_cast<int8_t>(record[8]);
    return glyph;
}

TGlyph TFontFace::Glyph(char32_t code) const {
    // Text repeats a few hundred characters of the table's thirteen thousand, drawn again on
    // every tick: the glyph last found for each of 256 slots is kept, one set of slots a
    // thread, so most look-ups touch none of the table's pages.
    struct TSlot {
        const TFontFace* Face;
        char32_t Code;
        TGlyph Glyph;
    };
    thread_local TSlot slots[256];
    // The top 8 bits of the 32-bit product pick the slot, 0 to 255: code 1 goes to slot 158, code
    // 2 to slot 60.
    TSlot& slot = slots[(static_cast<uint32_t>(code) * 2654435761u) >> 24];
    // Faces share the slots, so both face and code must match; an unused slot has a null face and
    // never does.
    if (slot.Face != this || slot.Code != code)
        slot = {this, code, Record(Find(code))};
    return slot.Glyph;
}

int TFontFace::TextWidth(const std::u32string& text) const {
    int width = 0;
    for (char32_t code : text)
        width += Glyph(code).Advance;
    return width;
}
