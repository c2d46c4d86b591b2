// The kind byte in front of each property value of a form stream. The form compiler that
// writes the streams and the reader that loads them share this one definition.
#pragma once

#include <cstdint>

enum class TValueKind : uint8_t {
    Int8 = 2,
    Int16 = 3,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    WideString = 18,
};
