// Unit StdCtrls.
#pragma once

#include "Label.h"
