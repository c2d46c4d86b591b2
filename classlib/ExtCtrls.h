// Unit ExtCtrls.
#pragma once

#include "Image.h"
#include "PaintBox.h"
#include "Panel.h"
#include "Timer.h"
