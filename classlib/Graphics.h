// Unit Graphics: colors, pens, brushes, fonts, canvases, pictures.
#pragma once

#include "Bitmap.h"
#include "Brush.h"
#include "Canvas.h"
#include "Color.h"
#include "Font.h"
#include "Graphic.h"
#include "Pen.h"
#include "Picture.h"
