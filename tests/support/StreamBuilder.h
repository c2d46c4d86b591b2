// Writes form streams byte by byte for reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the pieces of a form stream to one byte vector in the order of the chained calls. A
// property is its name behind a length byte, then a type byte, then the value, with numbers low
// byte first. Nesting and completeness are not checked: the caller places the signature and each
// closing End, which also lets tests write broken streams.
class StreamBuilder {
public:
    StreamBuilder& Raw(std::initializer_list<uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    StreamBuilder& Signature() { return Text("TPF0"); }
    StreamBuilder& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    StreamBuilder& Short(const std::string& text) {
        // The length has one byte, so the text may have at most 255 bytes; 300 would be announced
        // as 44.
        bytes_.push_back(static_cast<uint8_t>(text.size()));
        return Text(text);
    }
    StreamBuilder& U32(uint32_t value) {
        // 0x12345678 is written as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    StreamBuilder& Object(const std::string& className, const std::string& name) {
        return Short(className).Short(name);
    }
    // A zero byte reads as a name of length 0, so it ends a run of names.
    StreamBuilder& End() { return Raw({0}); }
    StreamBuilder& Int8(const std::string& name, int8_t value) {
        return Short(name).Raw({2, static_cast<uint8_t>(value)});
    }
    StreamBuilder& Int16(const std::string& name, int16_t value) {
        // The value is split as two's complement: -2 becomes FE FF after the type byte.
        return Short(name).Raw(
            {3, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)});
    }
    StreamBuilder& String(const std::string& name, const std::string& value) {
        return Short(name).Raw({6}).Short(value);
    }
    StreamBuilder& Ident(const std::string& name, const std::string& value) {
        return Short(name).Raw({7}).Short(value);
    }
    StreamBuilder& Bool(const std::string& name, bool value) {
        // The type byte is the value itself, and no data follows it.
        return Short(name).Raw({static_cast<uint8_t>(value ? 9 : 8)});
    }
    StreamBuilder& Binary(const std::string& name, const std::vector<uint8_t>& data) {
        Short(name).Raw({10}).U32(static_cast<uint32_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    StreamBuilder& Set(const std::string& name, const std::vector<std::string>& items) {
        Short(name).Raw({11});
        // No count is written; the zero byte ends the items, so an empty item would end the set
        // early.
        for (const std::string& item : items)
            Short(item);
        return End();
    }
    StreamBuilder& Wide(const std::string& name, const std::u16string& value) {
        // The count is in UTF-16 units, not bytes: u"ab" is written as 2 and then 61 00 62 00. A
        // surrogate pair counts as two.
        Short(name).Raw({18}).U32(static_cast<uint32_t>(value.size()));
        for (char16_t unit : value)
            Raw({static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)});
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
