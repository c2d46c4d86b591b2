//---------------------------------------------------------------------------
// The saver window: three picture frames, the rising message, the crosshair and the
// status line with the pointer's coordinates.
//---------------------------------------------------------------------------
#ifndef Unit1H
#define Unit1H
//---------------------------------------------------------------------------
#include "Classes.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Unit2.h"
//---------------------------------------------------------------------------
class TForm1 : public TForm
{
__published:  // components and handlers, bound by name from the form stream
    TPanel *Panel1 = nullptr;
    TImage *Image1 = nullptr;
    TImage *Image2 = nullptr;
    TImage *Image3 = nullptr;
    TPaintBox *PaintBox1 = nullptr;
    TLabel *Label1 = nullptr;
    TTimer *Timer1 = nullptr;
    void __fastcall FormClose(TObject *Sender, TCloseAction &Action);
    void __fastcall FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void __fastcall FormActivate(TObject *Sender);
    void __fastcall FormMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                                  int Y);
    void __fastcall FormResize(TObject *Sender);
    void __fastcall PaintBox1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift,
                                       int X, int Y);
    void __fastcall PaintBox1MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void __fastcall PaintBox1Paint(TObject *Sender);
    void __fastcall Timer1Timer(TObject *Sender);

private:
    // Reads the form stream "TFORM1" before the constructor body runs.
    TFormResource<TForm1> FormResource{this};

public:
    static const TPublished<TForm1> Published;
    TSaverThread *SaverThread = nullptr;  // the rotation worker, started at activation
    __fastcall TForm1(TComponent *Owner);
    void __fastcall RotatePictures(TObject *Sender);
};
//---------------------------------------------------------------------------
extern TForm1 *Form1;

// State shared by the handlers; touched on the UI thread only.
extern int ScreenHeight;          // screen height at activation: base of the Y readout
extern int MouseX, MouseY;        // pointer position of the last move over PaintBox1
extern int CrossX, CrossY;        // where the crosshair was last drawn
extern int CrossDrawn;            // 1 while a crosshair is taken to be on screen
extern int PictureCount;          // picture steps since activation
extern int LabelTop;              // top to which Label1 was last moved
//---------------------------------------------------------------------------
#endif
