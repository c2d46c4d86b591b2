// Event types of components: handlers are bound by name from the form stream.
#pragma once

#include <functional>

// Gives component events their handler signatures; a close handler answers by writing to the
// TCloseAction reference it is passed.
class TObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };

using TShiftState = unsigned;
// One bit each, so states combine with | and are tested with &: ssShift | ssLeft is 1 | 8 = 9.
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
