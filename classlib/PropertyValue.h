// One property value read from a form stream, with typed accessors that refuse a value
// of the wrong kind with a read error.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <vector>

#include "Exception.h"
#include "System.h"
#include "ValueKind.h"

// Looks up a published handler of the form being read, by name; empty when there is none.
using TMethodLookup = std::function<std::any(const AnsiString& name)>;

class TPropertyValue {
public:
    TValueKind Kind = TValueKind::Int8;
    int Integer = 0;
    AnsiString Text;  // byte strings, identifiers, and wide strings converted to code page 950
    std::vector<uint8_t> Bytes;
    std::vector<AnsiString> Items;  // members of a set
    const TMethodLookup* Methods = nullptr;

    int AsInteger() const;
    const AnsiString& AsString() const;
    const AnsiString& AsIdent() const;
    bool AsBoolean() const;
    const std::vector<uint8_t>& AsBytes() const;
    const std::vector<AnsiString>& AsSet() const;
    // A color: an integer, or a color name such as "clLime".
    int32_t AsColor() const;

    // A handler of the form, as the event type TEvent (a std::function).
    template <class TEvent>
    TEvent AsEvent() const {
        std::any method = FindMethod();
        if (auto* handler = std::any_cast<TEvent>(&method))
            return *handler;
        throw EReadError(Msg::InvalidPropertyValue);
    }

private:
    std::any FindMethod() const;
};
