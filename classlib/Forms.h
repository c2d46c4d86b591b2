// Unit Forms: forms, the application and the screen.
#pragma once

#include "Application.h"
#include "CustomForm.h"
#include "Screen.h"
