// Published properties: the type information the form reader works from. A class lists the
// properties a form stream may set once, in one table: the name the stream uses, the kind of
// value it takes, and where the value goes (a setter, a field, a nested object, or nowhere
// for a design-time property that is checked and dropped). A class's table chains to its
// parent's, and the reader looks a name up along that chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "Exception.h"
#include "PropertyValue.h"
#include "System.h"

class TObject;
struct TTypeInfo;

enum TTypeKind : uint8_t {
    tkInteger,      // a number, or one of the property's named values if it has some
    tkBoolean,      // False or True
    tkString,       // a byte or wide string
    tkIdent,        // an identifier, kept as its text
    tkEnumeration,  // one of the property's named values
    tkColor,        // a number or a color name
    tkSet,          // a set of identifiers
    tkMethod,       // the name of one of the form's handlers
    tkBinary,       // a block of bytes
    tkClass,        // an object of its own: "Font.Height" is Height of the object Font
};

// A named value of an enumeration, or a named constant of an integer property.
struct TIdentValue {
    const char* Name;
    int Value;
};

struct TIdentList {
    const TIdentValue* Items = nullptr;
    size_t Count = 0;

    constexpr TIdentList() = default;
    template <size_t N>
    constexpr TIdentList(const TIdentValue (&items)[N]) : Items(items), Count(N) {}
};

// Declares an enumeration with the names a form stream spells it by, from one list:
//   #define TBevelCutValues(V) V(bvNone) V(bvLowered) V(bvRaised) V(bvSpace)
//   PUBLISHED_ENUM(TBevelCut, TBevelCutValues);
// declares `enum TBevelCut { bvNone, ... }` and TBevelCutIdents, the names with their values.
// Integer constants are declared the same way from V(name, value):
//   #define TCursorValues(V) V(crDefault, 0) V(crArrow, -2) V(crCross, -3)
//   PUBLISHED_CONSTANTS(TCursor, TCursorValues);
// declares the int constants crDefault, crArrow, crCross and TCursorIdents.
// clang-format off
#define PUBLISHED_ENUM_MEMBER_(name) name,
#define PUBLISHED_ENUM_IDENT_(name) TIdentValue{#name, name},
#define PUBLISHED_ENUM(Type, Values)              \
    enum Type { Values(PUBLISHED_ENUM_MEMBER_) }; \
    inline constexpr TIdentValue Type##Idents[] = {Values(PUBLISHED_ENUM_IDENT_)}

#define PUBLISHED_CONST_MEMBER_(name, value) inline constexpr int name = value;
#define PUBLISHED_CONST_IDENT_(name, value) TIdentValue{#name, name},
#define PUBLISHED_CONSTANTS(Prefix, Values) \
    Values(PUBLISHED_CONST_MEMBER_)         \
    inline constexpr TIdentValue Prefix##Idents[] = {Values(PUBLISHED_CONST_IDENT_)}
// clang-format on

struct TPropInfo;

// What a property's storage holds, to check a table's kinds against it when it is compiled.
enum class TStoredType : uint8_t { None, Ordinal, Boolean, Text, Strings, Bytes, Method, Object };

// Where a property's value goes.
struct TPropAccess {
    TStoredType Type = TStoredType::None;  // None: the value is checked and dropped
    void (*Store)(TObject& object, const TPropertyValue& value, const TPropInfo& info) = nullptr;
    TObject* (*Object)(TObject& object) = nullptr;  // tkClass: the nested object
    const TTypeInfo& (*ObjectType)() = nullptr;     // tkClass: the nested object's table
};

struct TPropInfo {
    const char* Name;
    TTypeKind Kind;
    TPropAccess Access;
    TIdentList Idents;  // tkEnumeration: its names; tkInteger: named values it also takes

    constexpr TPropInfo(const char* name, TTypeKind kind, TPropAccess access,
                        TIdentList idents = {})
        : Name(name), Kind(kind), Access(access), Idents(idents) {
        // Evaluated when a constexpr table is compiled: a row whose kind does not fit its
        // storage, or an enumeration without names, does not compile.
        if (!Fits(kind, access.Type) || (kind == tkEnumeration && idents.Count == 0))
            throw std::logic_error("property kind does not fit its storage");
    }

private:
    static constexpr bool Fits(TTypeKind kind, TStoredType type) {
        switch (kind) {
            case tkInteger:
            case tkEnumeration:
            case tkColor:
                return type == TStoredType::Ordinal || type == TStoredType::None;
            case tkBoolean:
                return type == TStoredType::Boolean || type == TStoredType::None;
            case tkString:
            case tkIdent:
                return type == TStoredType::Text || type == TStoredType::None;
            case tkSet:
                return type == TStoredType::Strings || type == TStoredType::None;
            case tkBinary:
                return type == TStoredType::Bytes || type == TStoredType::None;
            case tkMethod:
                return type == TStoredType::Method;
            case tkClass:
                return type == TStoredType::Object;
        }
        return false;
    }
};

// The published properties of one class, and its parent class's.
struct TTypeInfo {
    const TPropInfo* Props = nullptr;
    size_t Count = 0;
    const TTypeInfo& (*Parent)() = nullptr;

    constexpr TTypeInfo() = default;
    template <size_t N>
    constexpr TTypeInfo(const TPropInfo (&props)[N], const TTypeInfo& (*parent)())
        : Props(props), Count(N), Parent(parent) {}
};

// The property `name` of `type` or of its ancestors; a dotted name ("Font.Height") is looked
// up in the nested object's class. Null when the class has no such property.
const TPropInfo* GetPropInfo(const TTypeInfo& type, const AnsiString& name);

// Sets the property `name` of `object`, whose class's table is `type`, to a value read from a
// form stream. False when the class has no such property; EReadError when the value does
// not fit it.
bool SetStreamedProperty(TObject& object, const TTypeInfo& type, const AnsiString& name,
                         const TPropertyValue& value);

// ---------------------------------------------------------------------------------------
// Building a table's rows: {"Left", tkInteger, Setter<&TControl::SetLeft>},
// {"ParentFont", tkBoolean, Field<&TControl::parentFont_>}, {"TabOrder", tkInteger, Ignored},
// {"Font", tkClass, Nested<&TControl::StreamedFont>}.

namespace typinfo_detail {

template <class M>
struct MemberTraits;
template <class C, class T>
struct MemberTraits<T C::*> {
    using Class = C;
    using Value = T;
    static constexpr bool IsSetter = false;
};
template <class C, class T>
struct MemberTraits<void (C::*)(T)> {
    using Class = C;
    using Value = std::decay_t<T>;
    static constexpr bool IsSetter = true;
};

template <class T>
struct IsEvent : std::false_type {};
template <class R, class... Args>
struct IsEvent<std::function<R(Args...)>> : std::true_type {};

template <class T>
constexpr TStoredType StoredType() {
    if constexpr (std::is_same_v<T, bool>)
        return TStoredType::Boolean;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return TStoredType::Ordinal;
    else if constexpr (std::is_same_v<T, AnsiString>)
        return TStoredType::Text;
    else if constexpr (std::is_same_v<T, std::vector<AnsiString>>)
        return TStoredType::Strings;
    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
        return TStoredType::Bytes;
    else if constexpr (IsEvent<T>::value)
        return TStoredType::Method;
    else
        return TStoredType::None;
}

// The value as a number, per the property's kind (tkInteger, tkEnumeration or tkColor).
int OrdinalValue(const TPropertyValue& value, const TPropInfo& info);
// The value as text, per the property's kind (tkString or tkIdent).
const AnsiString& TextValue(const TPropertyValue& value, const TPropInfo& info);

template <class T>
T ValueAs(const TPropertyValue& value, const TPropInfo& info) {
    if constexpr (std::is_same_v<T, bool>) {
        return value.AsBoolean();
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        int number = OrdinalValue(value, info);
        if (std::is_unsigned_v<T> && number < 0)
            throw EReadError(Msg::InvalidPropertyValue);
        return static_cast<T>(number);
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        return TextValue(value, info);
    } else if constexpr (std::is_same_v<T, std::vector<AnsiString>>) {
        return value.AsSet();
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        return value.AsBytes();
    } else {
        return value.AsEvent<T>();
    }
}

template <auto Member>
void Store(TObject& object, const TPropertyValue& value, const TPropInfo& info) {
    using Traits = MemberTraits<decltype(Member)>;
    auto& self = static_cast<typename Traits::Class&>(object);
    if constexpr (Traits::IsSetter)
        (self.*Member)(ValueAs<typename Traits::Value>(value, info));
    else
        self.*Member = ValueAs<typename Traits::Value>(value, info);
}

template <auto Member>
TObject* NestedObject(TObject& object) {
    auto& self = static_cast<typename MemberTraits<decltype(Member)>::Class&>(object);
    if constexpr (std::is_member_function_pointer_v<decltype(Member)>)
        return (self.*Member)();
    else
        return self.*Member;
}

template <auto Member, bool ThroughSetter>
constexpr TPropAccess StoredAccess() {
    using Traits = MemberTraits<decltype(Member)>;
    static_assert(Traits::IsSetter == ThroughSetter, "Setter takes a setter, Field a data member");
    static_assert(StoredType<typename Traits::Value>() != TStoredType::None,
                  "a property of a type the form reader cannot read");
    return {StoredType<typename Traits::Value>(), &Store<Member>};
}

template <auto Member>
constexpr TPropAccess NestedAccess() {
    using Traits = MemberTraits<decltype(Member)>;
    using Pointer = std::decay_t<std::invoke_result_t<decltype(Member), typename Traits::Class&>>;
    using Object = std::remove_pointer_t<Pointer>;
    static_assert(std::is_base_of_v<TObject, Object>,
                  "Nested takes an object pointer or its getter");
    return {TStoredType::Object, nullptr, &NestedObject<Member>, &Object::StaticTypeInfo};
}

}  // namespace typinfo_detail

// The value goes through the setter, a member function taking it.
template <auto Member>
inline constexpr TPropAccess Setter = typinfo_detail::StoredAccess<Member, true>();
// The value is stored in the data member as it is, without a setter's side effects.
template <auto Member>
inline constexpr TPropAccess Field = typinfo_detail::StoredAccess<Member, false>();
// Accepted from the stream, checked against the row's kind, and dropped.
inline constexpr TPropAccess Ignored = {};
// A nested object: a data member pointing to it, or a member function returning it. Its
// class has a table of its own, StaticTypeInfo().
template <auto Member>
inline constexpr TPropAccess Nested = typinfo_detail::NestedAccess<Member>();
