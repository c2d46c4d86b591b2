//---------------------------------------------------------------------------
// The program's entry: set up the application, create the saver window, run it.
// Compiled with code page 950 as its execution character set.
//---------------------------------------------------------------------------
#include "Forms.h"
#include "Startup.h"
#include "Unit1.h"
//---------------------------------------------------------------------------
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try
    {
        Application->Initialize();
        Application->HelpFile = "TavroSaver螢幕保護程式";
        Application->Title = "TavroSaver01";
        Application->CreateForm(__classid(TForm1), &Form1);
        Application->Run();
    }
    catch (Exception &exception)
    {
        Application->ShowException(&exception);
    }
    catch (...)
    {
        try
        {
            throw Exception("");
        }
        catch (Exception &exception)
        {
            Application->ShowException(&exception);
        }
    }
    return 0;
}
//---------------------------------------------------------------------------
