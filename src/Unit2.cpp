//---------------------------------------------------------------------------
// The rotation worker. It touches nothing of the window itself: each step runs on the
// UI thread through Synchronize, and the worker waits until it has run.
//---------------------------------------------------------------------------
#include "Unit2.h"
#include "Unit1.h"
//---------------------------------------------------------------------------
__fastcall TSaverThread::TSaverThread(bool CreateSuspended) : TThread(CreateSuspended)
{
}
//---------------------------------------------------------------------------
void __fastcall TSaverThread::SyncRotate()
{
    Form1->RotatePictures(NULL);
}
//---------------------------------------------------------------------------
void __fastcall TSaverThread::Execute()
{
    // The stop request is looked at only after a pause: a step asked for is always
    // followed by one more pause. The pause is counted from the end of the step, so a
    // late step makes every later one late as well.
    do {
        Synchronize(&TSaverThread::SyncRotate);
        Sleep(3000);
    } while (!Terminated);
}
//---------------------------------------------------------------------------
