// Unit Controls: controls, windowless and windowed.
#pragma once

#include "Control.h"
#include "GraphicControl.h"
#include "WinControl.h"
