/*
 * Finds which characters a code page can encode by decoding every candidate byte sequence through
 * iconv and keeping the results that can be drawn. CodePageCharacters does this for one code page,
 * and GlyphTableCharacters merges two such sets with fixed ranges. Both gather codes in any order,
 * with repeats, and leave it to SortUnique to put them right at the end.
 */
#include "CharacterSet.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

// Owns one iconv handle, hence no copying: a second owner would close it twice. Naming the byte
// order in UTF-32LE fixes how Decode must assemble the result.
class Converter {
public:
    explicit Converter(const char* codePage) : handle_(iconv_open("UTF-32LE", codePage)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv does not know code page ") + codePage);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The one character `bytes` decode to whole; 0 when they decode to none or to more.
    char32_t Decode(const std::string& bytes) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
        // Room for two bytes only, so callers must not pass more.
        char in[2];
        std::copy(bytes.begin(), bytes.end(), in);
        // Space for two characters, so that a sequence decoding to two is seen as eight bytes
        // written and rejected, rather than failing for lack of room.
        unsigned char out[8];
        char* inPointer = in;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t inLeft = bytes.size();
        size_t outLeft = sizeof out;
        if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0 || sizeof out - outLeft != 4)
            return 0;
        return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }

private:
    iconv_t handle_;
};

// Trail bytes come in two runs with a gap from 0x7F to 0xA0, 157 values in all.
bool IsTrailByte(int byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
}

void SortUnique(std::vector<char32_t>& codes) {
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}

}  // namespace

std::vector<char32_t> CodePageCharacters(const char* codePage) {
    Converter converter(codePage);
    std::vector<char32_t> codes;
    auto add = [&](const std::string& bytes) {
        // Control characters are never drawn as text; a line feed breaks the line instead.
        const char32_t code = converter.Decode(bytes);
        // The lower bound also drops the 0 that Decode returns for failure, such as a lead byte
        // tried alone.
        if (code >= 0x20 && (code < 0x7F || code >= 0xA0))
            codes.push_back(code);
    };
    for (int byte = 0; byte < 0x100; ++byte)
        add(std::string(1, static_cast<char>(byte)));
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (IsTrailByte(trail))
                add({static_cast<char>(lead), static_cast<char>(trail)});
    SortUnique(codes);
    return codes;
}

std::vector<char32_t> GlyphTableCharacters() {
    std::vector<char32_t> codes = CodePageCharacters("CP950");
    const std::vector<char32_t> big5 = CodePageCharacters("BIG5");
    codes.insert(codes.end(), big5.begin(), big5.end());
    // Added whatever iconv returned, so these ranges do not depend on the build machine; repeats
    // go in SortUnique.
    for (char32_t code = 0x20; code < 0x7F; ++code)
        codes.push_back(code);
    for (char32_t code = 0xA0; code <= 0xFF; ++code)
        codes.push_back(code);
    codes.push_back(0xFFFD);
    SortUnique(codes);
    return codes;
}

}  // namespace tools
