//---------------------------------------------------------------------------
// How the program names itself to the desktop before its application is up:
// the start of the messages told then, and the class of its windows on Windows.
//---------------------------------------------------------------------------
#include "DesktopRun.h"
//---------------------------------------------------------------------------
const TDesktopProgram DesktopProgram = {"TavroSaver01", "TavroSaverWindow"};
//---------------------------------------------------------------------------
