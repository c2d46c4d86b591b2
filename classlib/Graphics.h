// Unit Graphics: colours, pens, brushes, fonts, canvases.
#pragma once

#include "Brush.h"
#include "Canvas.h"
#include "Color.h"
#include "Font.h"
#include "Pen.h"
