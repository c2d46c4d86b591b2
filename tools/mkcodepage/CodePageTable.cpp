/*
 * Tabulates a code page by probing iconv in both directions and serializes the answers. Single
 * bytes and lead-trail pairs go through one converter to UTF-32LE, and code points go back through
 * a second. The three sections are collected separately because the header, written first, needs
 * the encode count.
 */
#include "CodePageTable.h"

#include <iconv.h>

#include <stdexcept>
#include <string>

#include "gfx/CodePageFormat.h"

namespace tools {

namespace {

class Converter {
public:
    // A throw here skips the destructor, so iconv_close never sees the failed handle.
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // What `size` bytes at `in` become, converted whole in one go; empty when iconv refuses
    // any of them.
    std::string Convert(const char* in, size_t size) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
        // Holds four UTF-32 units; longer output makes iconv fail and so counts as refused.
        char out[16];
        char* inPointer = const_cast<char*>(in);
        char* outPointer = out;
        size_t inLeft = size;
        size_t outLeft = sizeof out;
        if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0)
            return {};
        return std::string(out, outPointer);
    }

private:
    iconv_t handle_;
};

// Byte 3 ends up highest: 41 00 00 00 gives 0x41. The caller must pass at least four bytes.
uint32_t Le32(const std::string& bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}

// The one code point `bytes` decode to whole; None when they decode to none or to more.
uint32_t Decode(Converter& decoder, const std::string& bytes) {
    const std::string out = decoder.Convert(bytes.data(), bytes.size());
    // Two characters from one pair give 8 bytes, hence None; a refused input gives 0 bytes, also
    // None.
    return out.size() == 4 ? Le32(out) : codepagetable::None;
}

}  // namespace

Bytes WriteCodePageTable(const char* codePage) {
    using namespace codepagetable;
    Converter decoder("UTF-32LE", codePage);
    Converter encoder(codePage, "UTF-32LE");
    ByteWriter singles, doubles, encodes;
    for (int byte = 0; byte < 0x100; ++byte)
        singles.U32(Decode(decoder, std::string(1, static_cast<char>(byte))));
    // Rows run by lead, then trail, and None fills the gaps, so a pair's position alone identifies
    // it.
    for (int lead = FirstLead; lead < FirstLead + LeadCount; ++lead)
        for (int trail = FirstTrail; trail < FirstTrail + TrailCount; ++trail)
            doubles.U32(Decode(decoder, {static_cast<char>(lead), static_cast<char>(trail)}));
    uint32_t encodeCount = 0;
    for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code < 0xE000)
            continue;  // surrogates are no characters
        // UTF-32LE by hand: U+4E00 becomes 00 4E 00 00. The last byte is 0 because codes stop at
        // 0x10FFFF.
        const char in[4] = {static_cast<char>(code), static_cast<char>(code >> 8),
                            static_cast<char>(code >> 16), 0};
        const std::string out = encoder.Convert(in, sizeof in);
        if (out.empty() || out.size() > 2)
            continue;
        // First byte highest: A4 40 packs to 0xA440, a lone 41 to 0x41.
        uint32_t bytes = 0;
        for (char byte : out)
            bytes = bytes << 8 | static_cast<uint8_t>(byte);
        // Entries come out in ascending code point order, without repeats.
        encodes.U32(code);
        encodes.U32(bytes);
        ++encodeCount;
    }
    ByteWriter out;
    out.Append(std::string_view(Magic, sizeof Magic));
    out.U32(Version);
    out.U32(encodeCount);
    // Each encode entry is two 32-bit values, hence 8 bytes apiece.
    out.U32(EncodeOffset + 8 * encodeCount);
    out.Append(singles.Take());
    out.Append(doubles.Take());
    out.Append(encodes.Take());
    return out.Take();
}

}  // namespace tools
