/*
 * Each accessor compares Kind with what it can deliver and raises EReadError on a mismatch, so a
 * wrongly typed value never passes as a default.
 */
#include "PropertyValue.h"

#include "Color.h"

namespace {
[[noreturn]] void Invalid() {
    throw EReadError(Msg::InvalidPropertyValue);
}
}  // namespace

int TPropertyValue::AsInteger() const {
    // The reader has already widened both sizes into Integer, so they need no separate handling.
    if (Kind != TValueKind::Int8 && Kind != TValueKind::Int16)
        Invalid();
    return Integer;
}

const AnsiString& TPropertyValue::AsString() const {
    if (Kind != TValueKind::String && Kind != TValueKind::WideString)
        Invalid();
    return Text;
}

const AnsiString& TPropertyValue::AsIdent() const {
    if (Kind != TValueKind::Ident)
        Invalid();
    return Text;
}

bool TPropertyValue::AsBoolean() const {
    if (Kind != TValueKind::False && Kind != TValueKind::True)
        Invalid();
    return Kind == TValueKind::True;
}

const std::vector<uint8_t>& TPropertyValue::AsBytes() const {
    if (Kind != TValueKind::Binary)
        Invalid();
    return Bytes;
}

const std::vector<AnsiString>& TPropertyValue::AsSet() const {
    if (Kind != TValueKind::Set)
        Invalid();
    return Items;
}

int32_t TPropertyValue::AsColor() const {
    // Only identifiers are looked up as color names; any other kind goes to AsInteger, which
    // refuses non-integers.
    if (Kind != TValueKind::Ident)
        return AsInteger();
    TColor color;
    if (!IdentToColor(Text, color))
        Invalid();
    return color;
}

std::any TPropertyValue::FindMethod() const {
    // Methods is null unless a lookup was attached, as the reader does for identifiers.
    if (Kind != TValueKind::Ident || !Methods)
        Invalid();
    std::any method = (*Methods)(Text);
    if (!method.has_value())
        Invalid();
    return method;
}
