// What runs around the program's entry: the application and screen objects exist before
// WinMain is called and are destroyed, with every form, after it returns.
#pragma once

#include "Platform.h"

using HINSTANCE = void*;
using LPSTR = char*;
#define WINAPI

// The program's entry point, defined by the program.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Creates Application and Screen on `desktop`, calls WinMain, destroys them; WinMain's result.
int RunProgram(platform::Platform& desktop);
