// Unit SysUtils: exceptions and string helpers.
#pragma once

#include "Exception.h"
#include "StrUtils.h"
#include "System.h"
