// The Wayland port's keys, read from evdev codes alone (it reads no keymap): the same set as
// every port reports, function keys and the keypad included.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdint>

#include "Platform.h"
#include "WaylandInput.h"

namespace {

namespace Keys = platform::Keys;

struct KeyCase {
    const char* Name;
    uint32_t Code;
    bool NumLock;
    int Key;
};

void PrintTo(const KeyCase& key, std::ostream* os) {
    *os << key.Name;
}

class WaylandKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WaylandKeyTest, ReportsTheKeyAsEveryPortDoes) {
    const KeyCase& given = GetParam();
    EXPECT_EQ(platform::wl::KeyOf(given.Code, given.NumLock), given.Key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandKeyTest,
    ::testing::Values(KeyCase{"Escape", KEY_ESC, false, Keys::Escape},
                      KeyCase{"KeypadEnter", KEY_KPENTER, false, Keys::Return},
                      KeyCase{"Digit", KEY_7, false, '7'},
                      KeyCase{"F10", KEY_F10, false, Keys::F1 + 9},
                      // F11 and up lie elsewhere among the codes, F13 and up far away.
                      KeyCase{"F11", KEY_F11, false, Keys::F1 + 10},
                      KeyCase{"F13", KEY_F13, false, Keys::F1 + 12},
                      KeyCase{"F24", KEY_F24, false, Keys::F24},
                      KeyCase{"KeypadDigitWithNumLock", KEY_KP1, true, Keys::NumPad0 + 1},
                      KeyCase{"KeypadDigitWithoutNumLock", KEY_KP1, false, Keys::End},
                      KeyCase{"KeypadEightWithoutNumLock", KEY_KP8, false, Keys::Up},
                      KeyCase{"KeypadFiveWithoutNumLockIsNone", KEY_KP5, false, 0},
                      KeyCase{"KeypadPointWithNumLock", KEY_KPDOT, true, Keys::Decimal},
                      KeyCase{"KeypadPointWithoutNumLock", KEY_KPDOT, false, Keys::Delete},
                      KeyCase{"KeypadOperatorEitherWay", KEY_KPSLASH, false, Keys::Divide},
                      // Letters depend on the layout, which the port does not read.
                      KeyCase{"LetterIsNone", KEY_A, false, 0}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
