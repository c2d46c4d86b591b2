//---------------------------------------------------------------------------
// How the program names itself to the desktop before its application is up:
// the start of the messages told then, the class of its windows on Windows,
// and where a user names the output it shows on in a Wayland session.
//---------------------------------------------------------------------------
#include "DesktopRun.h"
//---------------------------------------------------------------------------
const TDesktopProgram DesktopProgram = {"TavroSaver01", "TavroSaverWindow",
                                       "TAVROSAVER_OUTPUT"};
//---------------------------------------------------------------------------
