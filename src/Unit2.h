//---------------------------------------------------------------------------
// The rotation worker: hands one picture step to the window at once and then every
// three seconds, until it is asked to stop.
//---------------------------------------------------------------------------
#ifndef Unit2H
#define Unit2H
//---------------------------------------------------------------------------
#include "Classes.h"
//---------------------------------------------------------------------------
class TSaverThread : public TThread
{
private:
    void __fastcall SyncRotate();

protected:
    void __fastcall Execute() override;

public:
    __fastcall TSaverThread(bool CreateSuspended);
};
//---------------------------------------------------------------------------
#endif
