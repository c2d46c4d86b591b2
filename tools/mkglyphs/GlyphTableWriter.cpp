/*
 * Lays out the glyph table as one block of bytes: a header, a table of strike entries, then each
 * strike's codes, records and bitmap bits. Offsets are known only as the data is written, so the
 * header size and the strike entries are first written as zeros and patched at the end. Values are
 * range-checked before they are narrowed, and a bad one throws std::invalid_argument.
 */
#include "GlyphTableWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "gfx/GlyphTableFormat.h"

namespace tools {

namespace {

// Pads with zeros to a multiple of four, counted from the start of the table.
void Align4(ByteWriter& out) {
    while (out.Data().size() % 4 != 0)
        out.U8(0);
}

uint32_t Offset(const ByteWriter& out) {
    return static_cast<uint32_t>(out.Data().size());
}

void Check(bool fits, const char* what) {
    if (!fits)
        throw std::invalid_argument(std::string("glyph table: ") + what + " does not fit");
}

// Packs the ink to one bit a pixel, leftmost in the top bit, each row starting on a new byte.
// Pixel x = 10 sets 0x80 >> 2 = 0x20 in the row's second byte.
Bytes PackedRows(const GlyphBitmap& glyph) {
    const int rowBytes = glyphtable::RowBytes(glyph.Width);
    Bytes bits(static_cast<size_t>(rowBytes) * glyph.Height);
    for (int y = 0; y < glyph.Height; ++y)
        for (int x = 0; x < glyph.Width; ++x)
            if (glyph.Ink[static_cast<size_t>(y) * glyph.Width + x])
                bits[static_cast<size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
    return bits;
}

// The bits of one strike, each distinct bitmap once.
class BitsPool {
public:
    // Returns where the glyph's bits start, counted from the start of this strike's bits rather
    // than of the table. An empty bitmap adds no bytes, so its offset may equal the end of the
    // data.
    uint32_t Add(const GlyphBitmap& glyph) {
        Bytes bits = PackedRows(glyph);
        // The width is part of the key because glyphs of different widths can pack to the same
        // bytes.
        auto key = std::make_pair(glyph.Width, std::move(bits));
        auto found = offsets_.find(key);
        if (found != offsets_.end())
            return found->second;
        const uint32_t offset = static_cast<uint32_t>(data_.size());
        // The bytes must be copied before the key is moved into the map below, which empties it.
        data_.insert(data_.end(), key.second.begin(), key.second.end());
        offsets_.emplace(std::move(key), offset);
        return offset;
    }
    const Bytes& Data() const { return data_; }

private:
    std::map<std::pair<int, Bytes>, uint32_t> offsets_;
    Bytes data_;
};

void WriteRecord(ByteWriter& out, const GlyphBitmap& glyph, uint32_t bits) {
    // Without these checks the casts below would wrap silently: a width of 300 would be stored as
    // 44.
    Check(glyph.Width >= 0 && glyph.Width <= 255 && glyph.Height >= 0 && glyph.Height <= 255,
          "a glyph's size");
    Check(glyph.Left >= -128 && glyph.Left <= 127 && glyph.Top >= -128 && glyph.Top <= 127 &&
              glyph.Advance >= -128 && glyph.Advance <= 127,
          "a glyph's place or advance");
    out.U32(bits);
    out.U8(static_cast<uint8_t>(glyph.Width));
    out.U8(static_cast<uint8_t>(glyph.Height));
    out.I8(static_cast<int8_t>(glyph.Left));
    out.I8(static_cast<int8_t>(glyph.Top));
    out.I8(static_cast<int8_t>(glyph.Advance));
    // Three zero bytes fill the record out to 12, so record i starts at 12 * i and the next offset
    // stays a multiple of four.
    out.U8(0);
    out.U16(0);
}

}  // namespace

// Takes the strikes by value because it sorts their glyphs in place.
Bytes WriteGlyphTable(std::vector<StrikeGlyphs> strikes) {
    if (strikes.empty())
        throw std::invalid_argument("glyph table: no strikes");
    ByteWriter out;
    out.Append(std::string_view(glyphtable::Magic, sizeof glyphtable::Magic));
    out.U32(glyphtable::Version);
    out.U32(static_cast<uint32_t>(strikes.size()));
    out.U32(0);  // the total size, filled in at the end
    const uint32_t strikeTable = Offset(out);
    for (size_t i = 0; i < strikes.size(); ++i)
        for (uint32_t byte = 0; byte < glyphtable::StrikeSize; ++byte)
            out.U8(0);  // filled in as each strike is written

    std::vector<Bytes> entries;
    for (StrikeGlyphs& strike : strikes) {
        auto& glyphs = strike.Glyphs;
        // Codes and records are parallel arrays in this order, so the code at index i belongs to
        // record i. Sorting also brings repeated codes together for the check below.
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t g = 1; g < glyphs.size(); ++g)
            if (glyphs[g - 1].first == glyphs[g].first)
                throw std::invalid_argument("glyph table: a code point appears twice");
        Check(strike.Ascent >= -32768 && strike.Ascent <= 32767 && strike.LineHeight >= 0 &&
                  strike.LineHeight <= 32767,
              "a strike's ascent or line height");

        const uint32_t codes = Offset(out);
        for (const auto& glyph : glyphs)
            out.U32(static_cast<uint32_t>(glyph.first));
        BitsPool pool;
        const uint32_t records = Offset(out);
        for (const auto& glyph : glyphs)
            WriteRecord(out, glyph.second, pool.Add(glyph.second));
        // The missing-glyph record follows the last real one, at the index equal to the glyph
        // count, and has no entry among the codes.
        WriteRecord(out, strike.Missing, pool.Add(strike.Missing));
        const uint32_t bits = Offset(out);
        out.Append(pool.Data());
        // Bitmap bits can end at any byte; padding puts the next strike's codes back on a multiple
        // of four.
        Align4(out);

        // Each entry comes to 24 bytes: two 16-bit values and five 32-bit ones. The copy at the
        // end relies on it fitting in StrikeSize.
        ByteWriter entry;
        entry.I16(static_cast<int16_t>(strike.Ascent));
        entry.I16(static_cast<int16_t>(strike.LineHeight));
        entry.U32(static_cast<uint32_t>(glyphs.size()));
        entry.U32(codes);
        entry.U32(records);
        entry.U32(bits);
        entry.U32(0);
        entries.push_back(entry.Take());
    }
    Bytes table = out.Take();
    for (size_t i = 0; i < entries.size(); ++i)
        std::copy(entries[i].begin(), entries[i].end(),
                  table.begin() + strikeTable + i * glyphtable::StrikeSize);
    const uint32_t size = static_cast<uint32_t>(table.size());
    // The size field sits at byte 12, after the magic, version and strike count, and is stored low
    // byte first: 0x12345 becomes 45 23 01 00.
    for (int byte = 0; byte < 4; ++byte)
        table[12 + byte] = static_cast<uint8_t>(size >> (8 * byte));
    return table;
}

}  // namespace tools
