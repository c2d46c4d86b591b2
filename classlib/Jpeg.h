// Unit Jpeg: JPEG pictures.
#pragma once

#include "JPEGImage.h"
