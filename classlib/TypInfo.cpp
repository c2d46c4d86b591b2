/*
 * Resolves a property name from a form stream to its table row, then converts the value and hands
 * it to that row's access. A dotted name is taken one part at a time, each nested object's class
 * being searched with what is left of the name. Stored and dropped values share the converters in
 * typinfo_detail, so a misfit throws either way, while an unknown name is reported by null or
 * false.
 */
#include "TypInfo.h"

#include <cstring>

namespace {

[[noreturn]] void Invalid() {
    throw EReadError(Msg::InvalidPropertyValue);
}

int IdentValue(const AnsiString& ident, const TIdentList& idents) {
    for (size_t i = 0; i < idents.Count; ++i)
        if (ident == idents.Items[i].Name)
            return idents.Items[i].Value;
    Invalid();
}

// The row of `type` or of an ancestor for `name`: the row of that name, or the class row
// whose object holds the part of a dotted name after its name.
const TPropInfo* FindRow(const TTypeInfo& type, const AnsiString& name) {
    // A class's own rows come before its ancestors', so a row hides an inherited one of the same
    // name.
    for (const TTypeInfo* t = &type; t; t = t->Parent ? &t->Parent() : nullptr)
        for (const TPropInfo* row = t->Props; row != t->Props + t->Count; ++row) {
            if (row->Kind != tkClass) {
                if (name == row->Name)
                    return row;
                continue;
            }
            size_t length = std::strlen(row->Name);
            // For the row "Font" the length is 4: "Font.Height" matches, while "Font" alone and
            // "Font." do not, since something must follow the dot.
            if (name.size() > length + 1 && name[length] == '.' &&
                name.compare(0, length, row->Name) == 0)
                return row;
        }
    return nullptr;
}

AnsiString AfterObject(const TPropInfo& row, const AnsiString& name) {
    return name.substr(std::strlen(row.Name) + 1);
}

// A dropped value is still checked against its property's kind.
void CheckDropped(const TPropertyValue& value, const TPropInfo& info) {
    // The converted values are discarded; the calls are made for the exception they throw on a
    // misfit.
    switch (info.Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkColor:
            typinfo_detail::OrdinalValue(value, info);
            break;
        case tkBoolean:
            value.AsBoolean();
            break;
        case tkString:
        case tkIdent:
            typinfo_detail::TextValue(value, info);
            break;
        case tkSet:
            value.AsSet();
            break;
        case tkBinary:
            value.AsBytes();
            break;
        case tkMethod:
        case tkClass:
            break;  // never dropped: TPropInfo refuses such rows
    }
}

}  // namespace

namespace typinfo_detail {

int OrdinalValue(const TPropertyValue& value, const TPropInfo& info) {
    switch (info.Kind) {
        case tkColor:
            return value.AsColor();
        case tkEnumeration:
            return IdentValue(value.AsIdent(), info.Idents);
        default:
            // An integer property with named values takes either spelling, so the value's own kind
            // decides.
            if (value.Kind == TValueKind::Ident && info.Idents.Count > 0)
                return IdentValue(value.AsIdent(), info.Idents);
            return value.AsInteger();
    }
}

const AnsiString& TextValue(const TPropertyValue& value, const TPropInfo& info) {
    return info.Kind == tkIdent ? value.AsIdent() : value.AsString();
}

}  // namespace typinfo_detail

const TPropInfo* GetPropInfo(const TTypeInfo& type, const AnsiString& name) {
    const TPropInfo* row = FindRow(type, name);
    if (row && row->Kind == tkClass)
        return GetPropInfo(row->Access.ObjectType(), AfterObject(*row, name));
    return row;
}

bool SetStreamedProperty(TObject& object, const TTypeInfo& type, const AnsiString& name,
                         const TPropertyValue& value) {
    const TPropInfo* row = FindRow(type, name);
    if (!row)
        return false;
    if (row->Kind == tkClass) {
        // Only a property the nested object has reaches it: its getter may have effects.
        AnsiString rest = AfterObject(*row, name);
        // The names come from the declared class of the nested object, not from the class it has
        // at run time.
        const TTypeInfo& nested = row->Access.ObjectType();
        if (!GetPropInfo(nested, rest))
            return false;
        return SetStreamedProperty(*row->Access.Object(object), nested, rest, value);
    }
    // Rows declared Ignored have no Store; they still return true, so the caller takes the name as
    // known.
    if (row->Access.Store)
        row->Access.Store(object, value, *row);
    else
        CheckDropped(value, *row);
    return true;
}
